// The bplist00 format: a header, the objects, an offset table and a 32-byte trailer.
#include <Platform/PropertyList/BinaryPropertyList.hpp>
#include <Platform/PropertyList/UnicodeTranscoding.hpp>
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

namespace orvella {
namespace {

constexpr std::uint8_t header[8] = {'b', 'p', 'l', 'i', 's', 't', '0', '0'};
constexpr std::size_t trailerSize = 32;
constexpr std::size_t maximumObjectDepth = 512;
// Text and data that shared objects may add beyond four times the document's size. Writers share equal
// strings, so a long history repeating the same reason codes legitimately decodes to many times its size;
// only the total is bounded.
constexpr std::uint64_t sharedExpansionAllowance = 64 * 1024 * 1024;

// ---- writing ----

std::size_t bytesFor(std::uint64_t value) {
    if (value <= 0xFF) {
        return 1;
    }
    if (value <= 0xFFFF) {
        return 2;
    }
    if (value <= 0xFFFFFFFF) {
        return 4;
    }
    return 8;
}

std::uint64_t load64(const char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

std::uint32_t load32(const char* bytes) {
    std::uint32_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

std::uint8_t* putBigEndian(std::uint8_t* out, std::uint64_t value, std::size_t size) {
    for (std::size_t i = size; i-- > 0;) {
        *out++ = static_cast<std::uint8_t>(value >> (8 * i));
    }
    return out;
}

// The marker of a string, data or container object and, from 15 on, its count as an integer object.
std::size_t markerSize(std::uint64_t count) {
    return count < 15 ? 1 : 2 + bytesFor(count);
}

std::uint8_t* putInteger(std::uint8_t* out, std::uint64_t value) {
    const std::size_t size = bytesFor(value);
    *out++ = static_cast<std::uint8_t>(0x10 | std::countr_zero(size));
    return putBigEndian(out, value, size);
}

std::uint8_t* putMarker(std::uint8_t* out, std::uint8_t type, std::uint64_t count) {
    if (count < 15) {
        *out++ = static_cast<std::uint8_t>(type | count);
        return out;
    }
    *out++ = static_cast<std::uint8_t>(type | 0x0F);
    return putInteger(out, count);
}

enum class ObjectType : std::uint8_t {
    falseValue,
    trueValue,
    integer,  // up to 2^63 - 1: the fewest bytes
    negative, // eight bytes
    large,    // above 2^63 - 1: sixteen bytes
    real,
    date,
    ascii,
    utf16,
    data,
    array,
    dictionary
};

// Equal leaves are written once. They are told apart by kind and by their bits (reals and dates by bit
// pattern, so 0.0 and -0.0 stay apart), or by their bytes: a text of up to 16 bytes is its own key (with
// its length, its first and last eight bytes, or four, or for up to three bytes each byte, pick out exactly
// one text); a longer one is checked byte for byte. Strings and dictionary keys share one kind.
enum class LeafKind : std::uint8_t { integer, large, real, date, string, data };

struct Leaf {
    std::uint64_t first = 0;  // a number's bits; a text's first bytes
    std::uint64_t second = 0; // a text's last eight bytes, or the hash of a text longer than 16 bytes
    std::uint64_t length = 0; // a text's bytes
    const char* bytes = nullptr;
    std::uint32_t id = 0;
    std::uint32_t units = 0; // UTF-16: the index of its units
    LeafKind kind = LeafKind::integer;
};

struct Object {
    ObjectType type = ObjectType::falseValue;
    std::uint32_t count = 0;   // references, bytes or UTF-16 units
    std::uint64_t payload = 0; // a container's first reference, a leaf's index
};

// Working memory of the writer, kept by each thread from one document to the next: a large document
// otherwise spends more time faulting in fresh pages for these tables than filling them.
struct WriterScratch {
    std::vector<Object> objects;
    std::vector<std::uint32_t> refs;
    std::vector<Leaf> leaves;
    std::vector<std::uint64_t> slots; // leaf index + 1 in the low half (0: empty), hash bits in the high
    std::vector<std::u16string> utf16;

    // Tables grown beyond this by one document are given back after it.
    static constexpr std::size_t retainedBytes = 16 * 1024 * 1024;

    void clear() {
        objects.clear();
        refs.clear();
        leaves.clear();
        // Small documents after a large one start small again; the slots' memory stays.
        slots.assign(256, 0);
        utf16.clear();
    }

    void releaseIfLarge() {
        const std::size_t bytes = objects.capacity() * sizeof(Object) +
                                  refs.capacity() * sizeof(std::uint32_t) + leaves.capacity() * sizeof(Leaf) +
                                  slots.capacity() * sizeof(std::uint64_t);
        if (bytes > retainedBytes) {
            *this = WriterScratch();
        }
        utf16 = {};
    }
};

std::uint64_t hashLeaf(const Leaf& leaf) {
    std::uint64_t hash = leaf.first * 0x9E3779B97F4A7C15 + std::rotl(leaf.second, 32) +
                         (leaf.length << 8 | static_cast<std::uint64_t>(leaf.kind));
    // Every input bit reaches every bit of the result: the table takes the low bits, the check the high.
    hash = (hash ^ (hash >> 33)) * 0xFF51AFD7ED558CCD;
    hash = (hash ^ (hash >> 33)) * 0xC4CEB9FE1A85EC53;
    return hash ^ (hash >> 33);
}

std::uint64_t hashBytes(const char* bytes, std::size_t size) {
    std::uint64_t hash = size * 0xFF51AFD7ED558CCD;
    std::size_t at = 0;
    for (; at + 8 <= size; at += 8) {
        hash = std::rotl((hash ^ load64(bytes + at)) * 0x9E3779B97F4A7C15, 27);
    }
    if (at < size) {
        hash = (hash ^ load64(bytes + size - 8)) * 0xC2B2AE3D27D4EB4F;
    }
    return hash;
}

// Objects are numbered as the tree is walked (a container before its children; a dictionary's keys and
// values in pairs), equal leaves once, at their first use. Every object's size is known once the walk has
// numbered them all, so the output is allocated once and filled in place. The document outlives the
// writer: leaves point into it.
class Writer {
public:
    explicit Writer(WriterScratch& scratch)
        : objects_(scratch.objects), refs_(scratch.refs), leaves_(scratch.leaves), slots_(scratch.slots),
          utf16_(scratch.utf16) {
        scratch.clear();
    }

    std::vector<std::uint8_t> write(const PropertyListValue& document) {
        assign(document);
        const std::size_t refSize = bytesFor(objects_.size() - 1);
        const std::uint64_t tableOffset = sizeof header + objectBytes_ + refs_.size() * refSize;
        const std::size_t offsetSize = bytesFor(tableOffset);
        std::vector<std::uint8_t> out(
            static_cast<std::size_t>(tableOffset + objects_.size() * offsetSize + trailerSize));
        std::uint8_t* const begin = out.data();
        std::uint8_t* const table = begin + tableOffset;
        std::memcpy(begin, header, sizeof header);
        std::uint8_t* at = begin + sizeof header;
        for (std::size_t i = 0; i < objects_.size(); ++i) {
            putBigEndian(table + i * offsetSize, static_cast<std::uint64_t>(at - begin), offsetSize);
            at = writeObject(at, objects_[i], refSize);
        }
        // Five unused bytes and the sort version stay zero.
        std::uint8_t* trailer = table + objects_.size() * offsetSize + 6;
        *trailer++ = static_cast<std::uint8_t>(offsetSize);
        *trailer++ = static_cast<std::uint8_t>(refSize);
        trailer = putBigEndian(trailer, objects_.size(), 8);
        trailer = putBigEndian(trailer, 0, 8); // the top object is written first
        putBigEndian(trailer, tableOffset, 8);
        return out;
    }

private:
    std::uint32_t nextID() const {
        // Ids and leaf indices + 1 take 32 bits.
        if (objects_.size() >= std::numeric_limits<std::uint32_t>::max() - 1) {
            throw PropertyListError("a property list of 2^32 objects or more");
        }
        return static_cast<std::uint32_t>(objects_.size());
    }

    // The id of the equal leaf numbered before, or of this one, numbered now as `object` (its payload
    // set here); `size` is the bytes it will take, 0 when its caller adds them.
    std::uint32_t share(const Leaf& leaf, Object object, std::size_t size) {
        // Most texts are a handful of keys and values met over and over: a small cache that stays in the
        // nearest memory answers them before the table does. Numbers vary too much to keep there.
        if (leaf.kind != LeafKind::string && leaf.kind != LeafKind::data) {
            return shareInTable(leaf, object, size);
        }
        RecentLeaf& recent = recent_[((leaf.first ^ std::rotl(leaf.second, 17)) * 0x9E3779B97F4A7C15 +
                                      leaf.length + static_cast<std::uint64_t>(leaf.kind)) >>
                                     (64 - recentBits)];
        if (recent.valid && recent.kind == leaf.kind && recent.first == leaf.first &&
            recent.second == leaf.second && recent.length == leaf.length &&
            (leaf.length <= 16 || std::memcmp(recent.bytes, leaf.bytes, leaf.length) == 0)) {
            return recent.id;
        }
        const std::uint32_t id = shareInTable(leaf, object, size);
        recent = RecentLeaf{leaf.first, leaf.second, leaf.length, leaf.bytes, id, leaf.kind, true};
        return id;
    }

    std::uint32_t shareInTable(Leaf leaf, Object object, std::size_t size) {
        if (2 * (leaves_.size() + 1) > slots_.size()) {
            grow();
        }
        const std::uint64_t hash = hashLeaf(leaf);
        const std::uint64_t tag = hash & 0xFFFFFFFF00000000;
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const std::uint64_t slot = slots_[i];
            if (slot == 0) {
                leaf.id = nextID();
                slots_[i] = tag | (leaves_.size() + 1);
                object.payload = leaves_.size();
                leaves_.push_back(leaf);
                objects_.push_back(object);
                objectBytes_ += size;
                return leaf.id;
            }
            if ((slot & 0xFFFFFFFF00000000) == tag) {
                const Leaf& known = leaves_[(slot & 0xFFFFFFFF) - 1];
                if (known.kind == leaf.kind && known.first == leaf.first && known.second == leaf.second &&
                    known.length == leaf.length &&
                    (leaf.length <= 16 || std::memcmp(known.bytes, leaf.bytes, leaf.length) == 0)) {
                    return known.id;
                }
            }
        }
    }

    // Every leaf is in leaves_, so the larger table is filled from there, in the memory the table kept.
    void grow() {
        slots_.assign(slots_.size() * 2, 0);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t index = 0; index < leaves_.size(); ++index) {
            const std::uint64_t hash = hashLeaf(leaves_[index]);
            std::size_t i = hash & mask;
            while (slots_[i] != 0) {
                i = (i + 1) & mask;
            }
            slots_[i] = (hash & 0xFFFFFFFF00000000) | (index + 1);
        }
    }

    std::uint32_t shareNumber(LeafKind kind, ObjectType type, std::uint64_t bits, std::size_t size) {
        return share(Leaf{.first = bits, .kind = kind}, Object{type}, size);
    }

    std::uint32_t shareText(LeafKind kind, std::string_view bytes) {
        if (bytes.size() > std::numeric_limits<std::uint32_t>::max()) {
            throw PropertyListError("a string or data object of more than 2^32 bytes");
        }
        Leaf leaf{.length = bytes.size(), .bytes = bytes.data(), .kind = kind};
        const char* text = bytes.data();
        const std::size_t size = bytes.size();
        if (size >= 8) {
            leaf.first = load64(text);
            leaf.second = size <= 16 ? load64(text + size - 8) : hashBytes(text, size);
        } else if (size >= 4) {
            leaf.first = load32(text) | std::uint64_t{load32(text + size - 4)} << 32;
        } else if (size > 0) {
            leaf.first = static_cast<unsigned char>(text[0]) |
                         static_cast<unsigned char>(text[size / 2]) << 8 |
                         static_cast<unsigned char>(text[size - 1]) << 16;
        }
        const auto count = static_cast<std::uint32_t>(bytes.size());
        if (leaf.kind == LeafKind::data) {
            return share(leaf, Object{ObjectType::data, count}, markerSize(bytes.size()) + bytes.size());
        }
        // Only a new string is looked at for its characters; its size depends on them.
        const std::size_t before = objects_.size();
        const std::uint32_t id = share(leaf, Object{ObjectType::ascii, count}, 0);
        if (objects_.size() != before) {
            sizeNewString(objects_.back(), bytes);
        }
        return id;
    }

    void sizeNewString(Object& object, std::string_view text) {
        std::uint64_t high = 0;
        std::size_t at = 0;
        for (; at + 8 <= text.size(); at += 8) {
            high |= load64(text.data() + at);
        }
        for (; at < text.size(); ++at) {
            high |= static_cast<unsigned char>(text[at]);
        }
        if ((high & 0x8080808080808080) == 0) {
            objectBytes_ += markerSize(text.size()) + text.size();
            return;
        }
        std::u16string units = unicode::utf8ToUtf16(text);
        object.type = ObjectType::utf16;
        object.count = static_cast<std::uint32_t>(units.size());
        leaves_[object.payload].units = static_cast<std::uint32_t>(utf16_.size());
        objectBytes_ += markerSize(units.size()) + 2 * units.size();
        utf16_.push_back(std::move(units));
    }

    std::uint32_t assignLeaf(const PropertyListValue& value) {
        switch (value.kind()) {
        case PropertyListValue::Kind::boolean: {
            auto& id = value.boolean() ? trueID_ : falseID_;
            if (!id) {
                id = nextID();
                objects_.push_back(Object{value.boolean() ? ObjectType::trueValue : ObjectType::falseValue});
                objectBytes_ += 1;
            }
            return *id;
        }
        case PropertyListValue::Kind::signedInteger: {
            const std::int64_t number = value.signedInteger();
            const auto bits = static_cast<std::uint64_t>(number);
            return number >= 0 ? shareNumber(LeafKind::integer, ObjectType::integer, bits, 1 + bytesFor(bits))
                               : shareNumber(LeafKind::integer, ObjectType::negative, bits, 9);
        }
        case PropertyListValue::Kind::unsignedInteger:
            return shareNumber(LeafKind::large, ObjectType::large, value.unsignedInteger(), 17);
        case PropertyListValue::Kind::real:
            return shareNumber(LeafKind::real, ObjectType::real, std::bit_cast<std::uint64_t>(value.real()),
                               9);
        case PropertyListValue::Kind::date:
            return shareNumber(LeafKind::date, ObjectType::date,
                               std::bit_cast<std::uint64_t>(value.date().secondsSinceReferenceDate), 9);
        case PropertyListValue::Kind::string:
            return shareText(LeafKind::string, value.string());
        default: {
            const auto& bytes = value.data();
            return shareText(LeafKind::data,
                             std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        }
        }
    }

    // A container takes its place in the reference list before its children, which fill it as they are
    // numbered (their own references follow).
    std::uint32_t openContainer(ObjectType type, std::size_t references, std::size_t entries) {
        if (references > std::numeric_limits<std::uint32_t>::max()) {
            throw PropertyListError("a container of more than 2^32 references");
        }
        const std::uint32_t id = nextID();
        objects_.push_back(Object{type, static_cast<std::uint32_t>(references), refs_.size()});
        objectBytes_ += markerSize(entries);
        refs_.resize(refs_.size() + references);
        return id;
    }

    std::uint32_t assign(const PropertyListValue& value) {
        switch (value.kind()) {
        case PropertyListValue::Kind::null:
            throw PropertyListError("a property list cannot hold a null value");
        case PropertyListValue::Kind::array: {
            const auto& array = value.array();
            const std::uint32_t id = openContainer(ObjectType::array, array.size(), array.size());
            const std::size_t first = objects_[id].payload;
            for (std::size_t i = 0; i < array.size(); ++i) {
                const std::uint32_t child = assign(array[i]);
                refs_[first + i] = child;
            }
            return id;
        }
        case PropertyListValue::Kind::dictionary: {
            const auto& entries = value.dictionary();
            const std::uint32_t id =
                openContainer(ObjectType::dictionary, 2 * entries.size(), entries.size());
            const std::size_t first = objects_[id].payload;
            for (std::size_t i = 0; i < entries.size(); ++i) {
                refs_[first + i] = shareText(LeafKind::string, entries[i].first);
                const std::uint32_t child = assign(entries[i].second);
                refs_[first + entries.size() + i] = child;
            }
            return id;
        }
        default:
            return assignLeaf(value);
        }
    }

    template <std::size_t RefSize>
    std::uint8_t* putReferences(std::uint8_t* out, const Object& object) const {
        const std::uint32_t* ref = refs_.data() + object.payload;
        for (std::uint32_t i = 0; i < object.count; ++i) {
            out = putBigEndian(out, ref[i], RefSize);
        }
        return out;
    }

    std::uint8_t* writeObject(std::uint8_t* out, const Object& object, std::size_t refSize) const {
        switch (object.type) {
        case ObjectType::falseValue:
            *out++ = 0x08;
            return out;
        case ObjectType::trueValue:
            *out++ = 0x09;
            return out;
        case ObjectType::integer:
            return putInteger(out, leaves_[object.payload].first);
        case ObjectType::negative:
            *out++ = 0x13;
            return putBigEndian(out, leaves_[object.payload].first, 8);
        case ObjectType::large:
            // Above 2^63 - 1 only 16 bytes keep the value positive.
            *out++ = 0x14;
            out = putBigEndian(out, 0, 8);
            return putBigEndian(out, leaves_[object.payload].first, 8);
        case ObjectType::real:
            *out++ = 0x23;
            return putBigEndian(out, leaves_[object.payload].first, 8);
        case ObjectType::date:
            *out++ = 0x33;
            return putBigEndian(out, leaves_[object.payload].first, 8);
        case ObjectType::ascii:
        case ObjectType::data:
            out = putMarker(out, object.type == ObjectType::ascii ? 0x50 : 0x40, object.count);
            if (object.count > 0) {
                std::memcpy(out, leaves_[object.payload].bytes, object.count);
            }
            return out + object.count;
        case ObjectType::utf16:
            out = putMarker(out, 0x60, object.count);
            for (const char16_t unit : utf16_[leaves_[object.payload].units]) {
                out = putBigEndian(out, unit, 2);
            }
            return out;
        case ObjectType::array:
            out = putMarker(out, 0xA0, object.count);
            break;
        case ObjectType::dictionary:
            out = putMarker(out, 0xD0, object.count / 2);
            break;
        }
        switch (refSize) {
        case 1:
            return putReferences<1>(out, object);
        case 2:
            return putReferences<2>(out, object);
        default:
            return putReferences<4>(out, object);
        }
    }

    std::vector<Object>& objects_;
    std::vector<std::uint32_t>& refs_;
    std::vector<Leaf>& leaves_;
    std::vector<std::uint64_t>& slots_;
    std::vector<std::u16string>& utf16_;
    struct RecentLeaf {
        std::uint64_t first = 0;
        std::uint64_t second = 0;
        std::uint64_t length = 0;
        const char* bytes = nullptr;
        std::uint32_t id = 0;
        LeafKind kind = LeafKind::integer;
        bool valid = false;
    };
    static constexpr int recentBits = 9;
    std::array<RecentLeaf, std::size_t{1} << recentBits> recent_{};
    std::optional<std::uint32_t> trueID_;
    std::optional<std::uint32_t> falseID_;
    std::uint64_t objectBytes_ = 0; // every byte of the objects but their references
};

// ---- reading ----

[[noreturn]] void malformedBinary(const std::string& what) {
    throw PropertyListError("malformed binary property list: " + what);
}

template <class Word> Word loadBigEndian(const std::uint8_t* at) {
    Word word;
    std::memcpy(&word, at, sizeof word);
    if constexpr (std::endian::native == std::endian::little) {
        if constexpr (sizeof word == 4) {
            return __builtin_bswap32(word);
        } else {
            return __builtin_bswap64(word);
        }
    }
    return word;
}

// Callers have checked that the field lies inside the document.
std::uint64_t bigEndianAt(const std::uint8_t* at, std::size_t size) {
    switch (size) {
    case 1:
        return at[0];
    case 2:
        return std::uint64_t{at[0]} << 8 | at[1];
    case 4:
        return loadBigEndian<std::uint32_t>(at);
    case 8:
        return loadBigEndian<std::uint64_t>(at);
    default: {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < size; ++i) {
            value = value << 8 | at[i];
        }
        return value;
    }
    }
}

// Where a document's parts lie, from its trailer.
struct Layout {
    std::span<const std::uint8_t> bytes;
    std::size_t offsetSize = 0;
    std::size_t refSize = 0;
    std::uint64_t objectCount = 0;
    std::uint64_t top = 0;
    std::uint64_t tableOffset = 0;

    std::uint64_t bigEndian(std::uint64_t offset, std::size_t size) const {
        return bigEndianAt(bytes.data() + offset, size);
    }
    // The offset of an object whose reference and table entry were checked.
    std::uint64_t offsetOf(std::uint64_t ref) const {
        return bigEndian(tableOffset + ref * offsetSize, offsetSize);
    }
};

Layout readLayout(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < sizeof header + 1 + trailerSize ||
        std::memcmp(bytes.data(), header, sizeof header) != 0) {
        malformedBinary("missing header or trailer");
    }
    Layout layout{bytes};
    const std::size_t trailer = bytes.size() - trailerSize;
    layout.offsetSize = bytes[trailer + 6];
    layout.refSize = bytes[trailer + 7];
    layout.objectCount = layout.bigEndian(trailer + 8, 8);
    layout.top = layout.bigEndian(trailer + 16, 8);
    layout.tableOffset = layout.bigEndian(trailer + 24, 8);
    if (layout.offsetSize < 1 || layout.offsetSize > 8 || layout.refSize < 1 || layout.refSize > 8) {
        malformedBinary("offset or reference size out of range");
    }
    if (layout.objectCount < 1 || layout.top >= layout.objectCount) {
        malformedBinary("object count or top object out of range");
    }
    if (layout.refSize < 8 && layout.objectCount - 1 > (std::uint64_t{1} << (8 * layout.refSize)) - 1) {
        malformedBinary("more objects than references can name");
    }
    // The table lies between the objects and the trailer; the division keeps the product from wrapping.
    if (layout.tableOffset < sizeof header + 1 || layout.tableOffset > trailer ||
        layout.objectCount > (trailer - layout.tableOffset) / layout.offsetSize) {
        malformedBinary("offset table out of range");
    }
    return layout;
}

// A string object as read the first time: later references to it copy it without reading it again.
struct ReadText {
    const char* bytes = nullptr;
    std::size_t size = 0;
    std::uint64_t cost = 0; // what reading it spends of the expansion budget
};

// What the reader keeps per document: per object a state (on the path being read, equal keys, the index
// + 1 of its text), the texts of the strings read, and UTF-16 strings as UTF-8.
struct ReaderTables {
    std::vector<std::uint32_t> state;
    std::vector<ReadText> texts;
    std::deque<std::string> decoded;    // where ReadText points for UTF-16 strings
    std::vector<std::string_view> keys; // the keys of the dictionaries being checked, innermost last
};

constexpr std::uint32_t onPath = std::uint32_t{1} << 31;
constexpr std::uint32_t equalKeys = std::uint32_t{1} << 30;

// The reader's tables, kept by each thread from one document to the next (see WriterScratch).
struct ReaderScratch : ReaderTables {
    static constexpr std::size_t retainedBytes = 16 * 1024 * 1024;

    void releaseIfLarge() {
        if (state.capacity() * sizeof(std::uint32_t) + texts.capacity() * sizeof(ReadText) > retainedBytes) {
            *this = ReaderScratch();
        }
        decoded = {};
    }
};

// Reads a document object by object, checking each as it goes, and builds its tree; or, given no node to
// fill, only checks it (the same checks, in the same order, with the same budgets).
class Reader {
public:
    Reader(const Layout& layout, ReaderTables& tables) : layout_(layout), tables_(tables) {
        const std::uint64_t size = layout.bytes.size();
        // Every value read costs at least one reference byte, so the node count stays within the size; text
        // and data read again through shared references are bounded in total.
        nodeBudget_ = 2 * size + 4096;
        byteBudget_ = 4 * size + sharedExpansionAllowance;
    }

    // The whole document, from a fresh state; `out` null checks it only.
    void readDocument(PropertyListValue* out) {
        tables_.state.assign(static_cast<std::size_t>(layout_.objectCount), 0);
        tables_.texts.clear();
        tables_.decoded.clear();
        tables_.keys.clear();
        readObject(layout_.top, 0, out);
    }

    // The tree of one object of a document already checked whole.
    void readChecked(std::uint64_t ref, PropertyListValue& out) {
        nodeBudget_ = std::numeric_limits<std::uint64_t>::max();
        byteBudget_ = std::numeric_limits<std::uint64_t>::max();
        readObject(ref, 0, &out);
    }

private:
    // Bytes [offset, offset + size) must lie before the offset table.
    void require(std::uint64_t offset, std::uint64_t size) const {
        if (offset > layout_.tableOffset || size > layout_.tableOffset - offset) {
            malformedBinary("object extends past its data");
        }
    }

    std::uint64_t objectOffset(std::uint64_t ref) const {
        if (ref >= layout_.objectCount) {
            malformedBinary("object reference out of range");
        }
        const std::uint64_t offset = layout_.offsetOf(ref);
        if (offset < sizeof header || offset >= layout_.tableOffset) {
            malformedBinary("object offset out of range");
        }
        return offset;
    }

    void spend(std::uint64_t nodes, std::uint64_t bytes) {
        if (nodes > nodeBudget_ || bytes > byteBudget_) {
            malformedBinary("shared objects expand beyond the document's size");
        }
        nodeBudget_ -= nodes;
        byteBudget_ -= bytes;
    }

    // The element count of a container, string or data object; `position` moves past any extended count.
    std::uint64_t count(std::uint8_t marker, std::uint64_t& position) const {
        const std::uint64_t small = marker & 0x0F;
        if (small != 0x0F) {
            return small;
        }
        require(position, 1);
        const std::uint8_t countMarker = layout_.bytes[static_cast<std::size_t>(position)];
        if ((countMarker & 0xF0) != 0x10 || (countMarker & 0x0F) > 3) {
            malformedBinary("invalid extended count");
        }
        const std::size_t size = std::size_t{1} << (countMarker & 0x0F);
        require(position + 1, size);
        const std::uint64_t value = layout_.bigEndian(position + 1, size);
        position += 1 + size;
        return value;
    }

    void readInteger(std::uint8_t marker, std::uint64_t position, PropertyListValue* out) const {
        const std::size_t size = std::size_t{1} << (marker & 0x0F);
        if ((marker & 0x0F) > 4) {
            malformedBinary("integer wider than 16 bytes");
        }
        require(position, size);
        if (size <= 8) {
            if (out != nullptr) {
                *out = PropertyListValue(static_cast<std::int64_t>(layout_.bigEndian(position, size)));
            }
            return;
        }
        // 16 bytes, two's complement: the value must fit in a signed or unsigned 64-bit integer.
        const std::uint64_t high = layout_.bigEndian(position, 8);
        const std::uint64_t low = layout_.bigEndian(position + 8, 8);
        if (high == 0) {
            if (out != nullptr) {
                *out = PropertyListValue(low);
            }
            return;
        }
        if (high == std::numeric_limits<std::uint64_t>::max() && (low >> 63) == 1) {
            if (out != nullptr) {
                *out = PropertyListValue(static_cast<std::int64_t>(low));
            }
            return;
        }
        malformedBinary("integer beyond 64 bits");
    }

    // A string object: read and checked the first time, then taken from what that read kept.
    const ReadText& readText(std::uint64_t ref, std::uint8_t marker, std::uint64_t position) {
        std::uint32_t& state = tables_.state[static_cast<std::size_t>(ref)];
        if (state != 0) {
            const ReadText& text = tables_.texts[state - 1];
            spend(0, text.cost);
            return text;
        }
        ReadText text;
        if ((marker & 0xF0) == 0x50) {
            const std::uint64_t size = count(marker, position);
            require(position, size);
            spend(0, size);
            text = ReadText{reinterpret_cast<const char*>(layout_.bytes.data() + position),
                            static_cast<std::size_t>(size), size};
            if (!isASCII(text.bytes, text.size)) {
                malformedBinary("non-ASCII byte in an ASCII string");
            }
        } else {
            const std::uint64_t units = count(marker, position);
            if (units > (layout_.tableOffset - position) / 2) {
                malformedBinary("object extends past its data");
            }
            spend(0, units * 3);
            std::u16string utf16(static_cast<std::size_t>(units), u'\0');
            for (std::size_t i = 0; i < utf16.size(); ++i) {
                utf16[i] = static_cast<char16_t>(layout_.bigEndian(position + 2 * i, 2));
            }
            const std::string& utf8 = tables_.decoded.emplace_back(unicode::utf16ToUtf8(utf16));
            text = ReadText{utf8.data(), utf8.size(), units * 3};
        }
        // The state keeps the index in 30 bits: a billion distinct strings is no document anyone writes.
        if (tables_.texts.size() >= equalKeys - 1) {
            malformedBinary("more than 2^30 strings");
        }
        tables_.texts.push_back(text);
        state = static_cast<std::uint32_t>(tables_.texts.size());
        return tables_.texts.back();
    }

    static bool isASCII(const char* text, std::size_t size) {
        std::uint64_t high = 0;
        std::size_t at = 0;
        for (; at + 8 <= size; at += 8) {
            high |= load64(text + at);
        }
        for (; at < size; ++at) {
            high |= static_cast<unsigned char>(text[at]);
        }
        return (high & 0x8080808080808080) == 0;
    }

    // The marker of a referenced object, with `position` just after it.
    std::uint8_t enter(std::uint64_t ref, std::size_t depth, std::uint64_t& position) {
        if (depth > maximumObjectDepth) {
            malformedBinary("nesting too deep");
        }
        position = objectOffset(ref);
        const std::uint8_t marker = layout_.bytes[static_cast<std::size_t>(position)];
        ++position;
        spend(1, 0);
        return marker;
    }

    void readObject(std::uint64_t ref, std::size_t depth, PropertyListValue* out) {
        std::uint64_t position = 0;
        const std::uint8_t marker = enter(ref, depth, position);
        switch (marker & 0xF0) {
        case 0x00:
            if (marker == 0x08 || marker == 0x09) {
                if (out != nullptr) {
                    *out = PropertyListValue(marker == 0x09);
                }
                return;
            }
            malformedBinary("unsupported object type");
        case 0x10:
            readInteger(marker, position, out);
            return;
        case 0x20:
            if (marker == 0x22) {
                require(position, 4);
                if (out != nullptr) {
                    *out = PropertyListValue(static_cast<double>(
                        std::bit_cast<float>(static_cast<std::uint32_t>(layout_.bigEndian(position, 4)))));
                }
                return;
            }
            if (marker == 0x23) {
                require(position, 8);
                if (out != nullptr) {
                    *out = PropertyListValue(std::bit_cast<double>(layout_.bigEndian(position, 8)));
                }
                return;
            }
            malformedBinary("unsupported real size");
        case 0x30:
            if (marker != 0x33) {
                malformedBinary("unsupported date size");
            }
            require(position, 8);
            if (out != nullptr) {
                *out = PropertyListValue(
                    PropertyListDate{std::bit_cast<double>(layout_.bigEndian(position, 8))});
            }
            return;
        case 0x40: {
            const std::uint64_t size = count(marker, position);
            require(position, size);
            spend(0, size);
            if (out != nullptr) {
                const auto* begin = layout_.bytes.data() + position;
                *out = PropertyListValue(PropertyListValue::Data(begin, begin + size));
            }
            return;
        }
        case 0x50:
        case 0x60: {
            const ReadText& text = readText(ref, marker, position);
            if (out != nullptr) {
                out->emplaceString(std::string_view(text.bytes, text.size));
            }
            return;
        }
        case 0xA0:
        case 0xD0:
            readContainer(ref, marker, position, depth, out);
            return;
        default:
            malformedBinary("unsupported object type");
        }
    }

    void readContainer(std::uint64_t ref, std::uint8_t marker, std::uint64_t position, std::size_t depth,
                       PropertyListValue* out) {
        const bool isArray = (marker & 0xF0) == 0xA0;
        const std::uint64_t entries = count(marker, position);
        const std::uint64_t refsPerEntry = isArray ? 1 : 2;
        if (entries > (layout_.tableOffset - position) / layout_.refSize / refsPerEntry) {
            malformedBinary("object extends past its data");
        }
        if ((tables_.state[static_cast<std::size_t>(ref)] & onPath) != 0) {
            malformedBinary("object contains itself");
        }
        tables_.state[static_cast<std::size_t>(ref)] |= onPath;
        const auto childRef = [&](std::uint64_t i) {
            return layout_.bigEndian(position + i * layout_.refSize, layout_.refSize);
        };
        if (isArray) {
            if (out != nullptr) {
                PropertyListValue::Array& array = out->emplaceArray(static_cast<std::size_t>(entries));
                for (std::uint64_t i = 0; i < entries; ++i) {
                    readObject(childRef(i), depth + 1, &array[static_cast<std::size_t>(i)]);
                }
            } else {
                for (std::uint64_t i = 0; i < entries; ++i) {
                    readObject(childRef(i), depth + 1, nullptr);
                }
            }
        } else {
            PropertyListValue::Dictionary* dictionary = nullptr;
            if (out != nullptr) {
                dictionary = &out->emplaceDictionary();
                dictionary->reserve(static_cast<std::size_t>(entries));
            }
            const std::size_t firstKey = tables_.keys.size();
            for (std::uint64_t i = 0; i < entries; ++i) {
                const std::uint64_t keyRef = childRef(i);
                std::uint64_t keyPosition = 0;
                const std::uint8_t keyMarker = enter(keyRef, depth + 1, keyPosition);
                if ((keyMarker & 0xF0) != 0x50 && (keyMarker & 0xF0) != 0x60) {
                    malformedBinary("dictionary key is not a string");
                }
                const ReadText& key = readText(keyRef, keyMarker, keyPosition);
                const std::string_view name(key.bytes, key.size);
                if (dictionary != nullptr) {
                    auto& entry = dictionary->emplace_back(std::string(name), PropertyListValue());
                    readObject(childRef(entries + i), depth + 1, &entry.second);
                } else {
                    tables_.keys.push_back(name);
                    readObject(childRef(entries + i), depth + 1, nullptr);
                }
            }
            if (dictionary != nullptr) {
                removeDuplicateKeys(*dictionary);
            } else {
                const bool equal = hasEqualKeys(std::span(tables_.keys).subspan(firstKey));
                tables_.keys.resize(firstKey);
                if (equal) {
                    tables_.state[static_cast<std::size_t>(ref)] |= equalKeys;
                }
            }
        }
        tables_.state[static_cast<std::size_t>(ref)] &= ~onPath;
    }

    static bool hasEqualKeys(std::span<std::string_view> keys) {
        if (keys.size() <= 16) {
            for (std::size_t i = 1; i < keys.size(); ++i) {
                for (std::size_t j = 0; j < i; ++j) {
                    if (keys[i] == keys[j]) {
                        return true;
                    }
                }
            }
            return false;
        }
        std::vector<std::string_view> sorted(keys.begin(), keys.end());
        std::sort(sorted.begin(), sorted.end());
        return std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
    }

    const Layout& layout_;
    ReaderTables& tables_;
    std::uint64_t nodeBudget_ = 0;
    std::uint64_t byteBudget_ = 0;
};

} // namespace

std::vector<std::uint8_t> writeBinaryPropertyList(const PropertyListValue& document) {
    thread_local WriterScratch scratch;
    // Given back when a document of unusual size grew it, also when writing fails.
    struct Release {
        WriterScratch& scratch;
        ~Release() { scratch.releaseIfLarge(); }
    } release{scratch};
    return Writer(scratch).write(document);
}

PropertyListValue readBinaryPropertyList(std::span<const std::uint8_t> bytes) {
    thread_local ReaderScratch scratch;
    struct Release {
        ReaderScratch& scratch;
        ~Release() { scratch.releaseIfLarge(); }
    } release{scratch};
    const Layout layout = readLayout(bytes);
    PropertyListValue document;
    Reader(layout, scratch).readDocument(&document);
    return document;
}

struct BinaryPropertyListDocument::Storage {
    Layout layout;
    ReaderTables tables;
    // Trees built on request, by object.
    std::unordered_map<std::uint64_t, std::unique_ptr<PropertyListValue>> trees;
};

BinaryPropertyListDocument::BinaryPropertyListDocument(std::span<const std::uint8_t> bytes)
    : storage_(std::make_unique<Storage>()) {
    storage_->layout = readLayout(bytes);
    Reader(storage_->layout, storage_->tables).readDocument(nullptr);
}

BinaryPropertyListDocument::~BinaryPropertyListDocument() = default;

BinaryPropertyListDocument::Ref BinaryPropertyListDocument::top() const {
    return storage_->layout.top;
}

namespace {

// The marker of a checked object, with `position` just after it and after any extended count (`count`
// then holds it).
std::uint8_t markerOf(const Layout& layout, std::uint64_t ref, std::uint64_t& position,
                      std::uint64_t& count) {
    position = layout.offsetOf(ref);
    const std::uint8_t marker = layout.bytes[static_cast<std::size_t>(position)];
    ++position;
    count = marker & 0x0F;
    const std::uint8_t type = marker & 0xF0;
    if (count == 0x0F && (type == 0x40 || type == 0x50 || type == 0x60 || type == 0xA0 || type == 0xD0)) {
        const std::size_t size = std::size_t{1} << (layout.bytes[static_cast<std::size_t>(position)] & 0x0F);
        count = layout.bigEndian(position + 1, size);
        position += 1 + size;
    }
    return marker;
}

} // namespace

PropertyListValue::Kind BinaryPropertyListDocument::kind(Ref ref) const {
    const Layout& layout = storage_->layout;
    const std::uint64_t position = layout.offsetOf(ref);
    const std::uint8_t marker = layout.bytes[static_cast<std::size_t>(position)];
    switch (marker & 0xF0) {
    case 0x00:
        return PropertyListValue::Kind::boolean;
    case 0x10:
        // Only sixteen bytes can hold a value above 2^63 - 1.
        return marker == 0x14 && layout.bigEndian(position + 1, 8) == 0 &&
                       (layout.bigEndian(position + 9, 8) >> 63) == 1
                   ? PropertyListValue::Kind::unsignedInteger
                   : PropertyListValue::Kind::signedInteger;
    case 0x20:
        return PropertyListValue::Kind::real;
    case 0x30:
        return PropertyListValue::Kind::date;
    case 0x40:
        return PropertyListValue::Kind::data;
    case 0x50:
    case 0x60:
        return PropertyListValue::Kind::string;
    case 0xA0:
        return PropertyListValue::Kind::array;
    default:
        return PropertyListValue::Kind::dictionary;
    }
}

bool BinaryPropertyListDocument::boolean(Ref ref) const {
    return storage_->layout.bytes[static_cast<std::size_t>(storage_->layout.offsetOf(ref))] == 0x09;
}

std::uint64_t BinaryPropertyListDocument::integerBits(Ref ref) const {
    std::uint64_t position = 0;
    std::uint64_t count = 0;
    const std::uint8_t marker = markerOf(storage_->layout, ref, position, count);
    const std::size_t size = std::size_t{1} << (marker & 0x0F);
    // Sixteen bytes: the low eight carry the value in either sign.
    return size <= 8 ? storage_->layout.bigEndian(position, size)
                     : storage_->layout.bigEndian(position + 8, 8);
}

double BinaryPropertyListDocument::real(Ref ref) const {
    const Layout& layout = storage_->layout;
    const std::uint64_t position = layout.offsetOf(ref);
    if (layout.bytes[static_cast<std::size_t>(position)] == 0x22) {
        return static_cast<double>(
            std::bit_cast<float>(static_cast<std::uint32_t>(layout.bigEndian(position + 1, 4))));
    }
    return std::bit_cast<double>(layout.bigEndian(position + 1, 8));
}

PropertyListDate BinaryPropertyListDocument::date(Ref ref) const {
    return PropertyListDate{real(ref)};
}

std::string_view BinaryPropertyListDocument::string(Ref ref) const {
    const ReadText& text =
        storage_->tables
            .texts[(storage_->tables.state[static_cast<std::size_t>(ref)] & ~(onPath | equalKeys)) - 1];
    return {text.bytes, text.size};
}

std::span<const std::uint8_t> BinaryPropertyListDocument::data(Ref ref) const {
    std::uint64_t position = 0;
    std::uint64_t count = 0;
    markerOf(storage_->layout, ref, position, count);
    return storage_->layout.bytes.subspan(static_cast<std::size_t>(position),
                                          static_cast<std::size_t>(count));
}

std::size_t BinaryPropertyListDocument::count(Ref ref) const {
    std::uint64_t position = 0;
    std::uint64_t count = 0;
    markerOf(storage_->layout, ref, position, count);
    return static_cast<std::size_t>(count);
}

BinaryPropertyListDocument::Entries BinaryPropertyListDocument::entries(Ref container) const {
    Entries entries;
    std::uint64_t count = 0;
    markerOf(storage_->layout, container, entries.position, count);
    entries.count = static_cast<std::size_t>(count);
    return entries;
}

BinaryPropertyListDocument::Ref BinaryPropertyListDocument::reference(const Entries& entries,
                                                                      std::size_t index) const {
    const std::size_t refSize = storage_->layout.refSize;
    return storage_->layout.bigEndian(entries.position + index * refSize, refSize);
}

BinaryPropertyListDocument::Ref BinaryPropertyListDocument::element(Ref array, std::size_t index) const {
    return reference(entries(array), index);
}

BinaryPropertyListDocument::Ref BinaryPropertyListDocument::key(Ref dictionary, std::size_t index) const {
    return reference(entries(dictionary), index);
}

BinaryPropertyListDocument::Ref BinaryPropertyListDocument::value(Ref dictionary, std::size_t index) const {
    const Entries found = entries(dictionary);
    return reference(found, found.count + index);
}

bool BinaryPropertyListDocument::hasEqualKeys(Ref dictionary) const {
    return (storage_->tables.state[static_cast<std::size_t>(dictionary)] & equalKeys) != 0;
}

const PropertyListValue& BinaryPropertyListDocument::tree(Ref ref) const {
    auto& tree = storage_->trees[ref];
    if (!tree) {
        auto built = std::make_unique<PropertyListValue>();
        Reader(storage_->layout, storage_->tables).readChecked(ref, *built);
        tree = std::move(built);
    }
    return *tree;
}

bool isBinaryPropertyList(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= sizeof header && std::memcmp(bytes.data(), header, sizeof header) == 0;
}

} // namespace orvella
