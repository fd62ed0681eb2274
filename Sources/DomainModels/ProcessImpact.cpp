/*
 * Compares, encodes and decodes ProcessImpact. Every field, including the evidence list, is
 * written unconditionally under its own key.
 */
#include <DomainModels/CoolingReasonCodes.hpp>
#include <DomainModels/ProcessImpact.hpp>
#include <Platform/Coding/Decoder.hpp>
#include <Platform/Coding/Encoder.hpp>

namespace orvella {

// Two impacts are equal only when every field matches. identity uses ProcessIdentity's operator==,
// so a different executable name or bundle identifier alone does not make them differ. Scores
// compare as plain doubles, so a NaN score leaves a record unequal even to itself.
bool ProcessImpact::operator==(const ProcessImpact& other) const {
    return identity == other.identity && currentScore == other.currentScore &&
           sustainedScore == other.sustainedScore && thermalAssociation == other.thermalAssociation &&
           recurrenceScore == other.recurrenceScore && confidence == other.confidence &&
           cpuFraction == other.cpuFraction && memoryBytes == other.memoryBytes &&
           cooling_codes::listsEqual(evidence, other.evidence);
}

void encodeValue(CodingValue& out, const ProcessImpact& impact) {
    KeyedEncoder object(out);
    object.encode("identity", impact.identity);
    object.encode("currentScore", impact.currentScore);
    object.encode("sustainedScore", impact.sustainedScore);
    object.encode("thermalAssociation", impact.thermalAssociation);
    object.encode("recurrenceScore", impact.recurrenceScore);
    object.encode("confidence", impact.confidence);
    object.encode("cpuFraction", impact.cpuFraction);
    object.encode("memoryBytes", impact.memoryBytes);
    object.encode("evidence", impact.evidence);
}

// Braced initialisation evaluates left to right, so keys are read in the order encodeValue writes
// them. No key here is read with a fallback or as optional.
ProcessImpact decodeValue(const Decoder& in, As<ProcessImpact>) {
    const KeyedDecoder object(in);
    return ProcessImpact{
        .identity = object.decode<ProcessIdentity>("identity"),
        .currentScore = object.decode<double>("currentScore"),
        .sustainedScore = object.decode<double>("sustainedScore"),
        .thermalAssociation = object.decode<double>("thermalAssociation"),
        .recurrenceScore = object.decode<double>("recurrenceScore"),
        .confidence = object.decode<double>("confidence"),
        .cpuFraction = object.decode<double>("cpuFraction"),
        .memoryBytes = object.decode<std::uint64_t>("memoryBytes"),
        .evidence = object.decode<std::vector<std::string>>("evidence"),
    };
}

} // namespace orvella
