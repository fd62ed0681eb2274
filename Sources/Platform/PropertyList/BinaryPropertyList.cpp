// The bplist00 format: a header, the objects, an offset table and a 32-byte trailer.
#include <Platform/PropertyList/BinaryPropertyList.hpp>
#include <Platform/PropertyList/UnicodeTranscoding.hpp>
#include <RuntimePrimitives/ByteReader.hpp>
#include <RuntimePrimitives/ByteWriter.hpp>
#include <bit>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>

namespace orvella {
namespace {

constexpr std::uint8_t header[8] = {'b', 'p', 'l', 'i', 's', 't', '0', '0'};
constexpr std::size_t trailerSize = 32;
constexpr std::size_t maximumDepth = 512;
// Text and data that shared objects may add beyond four times the document's size. Writers share equal
// strings, so a long history repeating the same reason codes legitimately decodes to many times its size;
// only the total is bounded.
constexpr std::uint64_t sharedExpansionAllowance = 64 * 1024 * 1024;

// ---- writing ----

class Writer {
public:
    std::vector<std::uint8_t> write(const PropertyListValue& document) {
        assign(document);
        refSize_ = bytesFor(objects_.size() - 1);
        out_.writeBytes(header);
        std::vector<std::uint64_t> offsets;
        offsets.reserve(objects_.size());
        for (const Object& object : objects_) {
            offsets.push_back(out_.size());
            writeObject(object);
        }
        const std::uint64_t tableOffset = out_.size();
        const std::size_t offsetSize = bytesFor(tableOffset);
        for (const std::uint64_t offset : offsets) {
            putBigEndian(offset, offsetSize);
        }
        out_.writeZeros(6); // five unused bytes and the sort version
        out_.writeByte(static_cast<std::uint8_t>(offsetSize));
        out_.writeByte(static_cast<std::uint8_t>(refSize_));
        putBigEndian(objects_.size(), 8);
        putBigEndian(0, 8); // the top object is written first
        putBigEndian(tableOffset, 8);
        return std::move(out_).finish();
    }

private:
    struct Object {
        const PropertyListValue* value; // nullptr for a dictionary key
        const std::string* key;
        std::size_t refsBegin = 0;
        std::size_t refsCount = 0;
    };

    static std::size_t bytesFor(std::uint64_t value) {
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

    // Equal leaves are written once. Views point into the document, which outlives the writer.
    template <class Key, class Map>
    std::uint64_t share(Map& map, const Key& key, const PropertyListValue* value, const std::string* text) {
        const auto [it, inserted] = map.try_emplace(key, objects_.size());
        if (inserted) {
            objects_.push_back(Object{value, text});
        }
        return it->second;
    }

    std::uint64_t assignKey(const std::string& key) {
        return share(strings_, std::string_view(key), nullptr, &key);
    }

    std::uint64_t assignLeaf(const PropertyListValue& value) {
        switch (value.kind()) {
        case PropertyListValue::Kind::boolean: {
            auto& id = value.boolean() ? trueId_ : falseId_;
            if (!id) {
                id = objects_.size();
                objects_.push_back(Object{&value, nullptr});
            }
            return *id;
        }
        case PropertyListValue::Kind::signedInteger:
            return share(integers_, value.signedInteger(), &value, nullptr);
        case PropertyListValue::Kind::unsignedInteger:
            return share(unsignedIntegers_, value.unsignedInteger(), &value, nullptr);
        case PropertyListValue::Kind::real:
            // By bit pattern: 0.0 and -0.0 stay apart.
            return share(reals_, std::bit_cast<std::uint64_t>(value.real()), &value, nullptr);
        case PropertyListValue::Kind::date:
            return share(dates_, std::bit_cast<std::uint64_t>(value.date().secondsSinceReferenceDate), &value,
                         nullptr);
        case PropertyListValue::Kind::string:
            return share(strings_, std::string_view(value.string()), &value, nullptr);
        default: {
            const auto& bytes = value.data();
            return share(data_, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                         &value, nullptr);
        }
        }
    }

    std::uint64_t assign(const PropertyListValue& value) {
        switch (value.kind()) {
        case PropertyListValue::Kind::null:
            throw PropertyListError("a property list cannot hold a null value");
        case PropertyListValue::Kind::array: {
            const std::uint64_t id = objects_.size();
            objects_.push_back(Object{&value, nullptr});
            const auto& array = value.array();
            std::vector<std::uint64_t> children;
            children.reserve(array.size());
            for (const auto& element : array) {
                children.push_back(assign(element));
            }
            setRefs(id, children);
            return id;
        }
        case PropertyListValue::Kind::dictionary: {
            const std::uint64_t id = objects_.size();
            objects_.push_back(Object{&value, nullptr});
            const auto& entries = value.dictionary();
            std::vector<std::uint64_t> children(entries.size() * 2);
            for (std::size_t i = 0; i < entries.size(); ++i) {
                children[i] = assignKey(entries[i].first);
                children[entries.size() + i] = assign(entries[i].second);
            }
            setRefs(id, children);
            return id;
        }
        default:
            return assignLeaf(value);
        }
    }

    void setRefs(std::uint64_t id, const std::vector<std::uint64_t>& children) {
        objects_[id].refsBegin = refs_.size();
        objects_[id].refsCount = children.size();
        refs_.insert(refs_.end(), children.begin(), children.end());
    }

    void putBigEndian(std::uint64_t value, std::size_t size) { out_.writeBigEndian(value, size); }

    void putMarker(std::uint8_t type, std::uint64_t count) {
        if (count < 15) {
            out_.writeByte(static_cast<std::uint8_t>(type | count));
            return;
        }
        out_.writeByte(static_cast<std::uint8_t>(type | 0x0F));
        putInteger(count);
    }

    void putInteger(std::uint64_t value) {
        const std::size_t size = bytesFor(value);
        out_.writeByte(static_cast<std::uint8_t>(0x10 | std::countr_zero(size)));
        putBigEndian(value, size);
    }

    void putString(const std::string& text) {
        bool ascii = true;
        for (const char c : text) {
            if (static_cast<unsigned char>(c) >= 0x80) {
                ascii = false;
                break;
            }
        }
        if (ascii) {
            putMarker(0x50, text.size());
            out_.writeBytes(text);
            return;
        }
        const std::u16string units = unicode::utf8ToUtf16(text);
        putMarker(0x60, units.size());
        for (const char16_t unit : units) {
            putBigEndian(unit, 2);
        }
    }

    void writeObject(const Object& object) {
        if (object.value == nullptr) {
            putString(*object.key);
            return;
        }
        const PropertyListValue& value = *object.value;
        switch (value.kind()) {
        case PropertyListValue::Kind::null:
            break;
        case PropertyListValue::Kind::boolean:
            out_.writeByte(value.boolean() ? 0x09 : 0x08);
            break;
        case PropertyListValue::Kind::signedInteger: {
            const std::int64_t number = value.signedInteger();
            if (number >= 0) {
                putInteger(static_cast<std::uint64_t>(number));
            } else {
                out_.writeByte(0x13);
                putBigEndian(static_cast<std::uint64_t>(number), 8);
            }
            break;
        }
        case PropertyListValue::Kind::unsignedInteger:
            // Above 2^63 - 1 only 16 bytes keep the value positive.
            out_.writeByte(0x14);
            putBigEndian(0, 8);
            putBigEndian(value.unsignedInteger(), 8);
            break;
        case PropertyListValue::Kind::real:
            out_.writeByte(0x23);
            putBigEndian(std::bit_cast<std::uint64_t>(value.real()), 8);
            break;
        case PropertyListValue::Kind::date:
            out_.writeByte(0x33);
            putBigEndian(std::bit_cast<std::uint64_t>(value.date().secondsSinceReferenceDate), 8);
            break;
        case PropertyListValue::Kind::string:
            putString(value.string());
            break;
        case PropertyListValue::Kind::data:
            putMarker(0x40, value.data().size());
            out_.writeBytes(value.data());
            break;
        case PropertyListValue::Kind::array:
        case PropertyListValue::Kind::dictionary: {
            const bool isArray = value.kind() == PropertyListValue::Kind::array;
            putMarker(isArray ? 0xA0 : 0xD0, isArray ? object.refsCount : object.refsCount / 2);
            for (std::size_t i = 0; i < object.refsCount; ++i) {
                putBigEndian(refs_[object.refsBegin + i], refSize_);
            }
            break;
        }
        }
    }

    std::vector<Object> objects_;
    std::vector<std::uint64_t> refs_;
    std::optional<std::uint64_t> trueId_;
    std::optional<std::uint64_t> falseId_;
    std::unordered_map<std::int64_t, std::uint64_t> integers_;
    std::unordered_map<std::uint64_t, std::uint64_t> unsignedIntegers_;
    std::unordered_map<std::uint64_t, std::uint64_t> reals_;
    std::unordered_map<std::uint64_t, std::uint64_t> dates_;
    std::unordered_map<std::string_view, std::uint64_t> strings_;
    std::unordered_map<std::string_view, std::uint64_t> data_;
    std::size_t refSize_ = 1;
    ByteWriter out_;
};

// ---- reading ----

[[noreturn]] void malformed(const std::string& what) {
    throw PropertyListError("malformed binary property list: " + what);
}

class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    PropertyListValue read() {
        if (bytes_.size() < sizeof header + 1 + trailerSize ||
            std::memcmp(bytes_.data(), header, sizeof header) != 0) {
            malformed("missing header or trailer");
        }
        const std::size_t trailer = bytes_.size() - trailerSize;
        offsetSize_ = bytes_[trailer + 6];
        refSize_ = bytes_[trailer + 7];
        objectCount_ = bigEndian(trailer + 8, 8);
        const std::uint64_t top = bigEndian(trailer + 16, 8);
        tableOffset_ = bigEndian(trailer + 24, 8);
        if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8) {
            malformed("offset or reference size out of range");
        }
        if (objectCount_ < 1 || top >= objectCount_) {
            malformed("object count or top object out of range");
        }
        if (refSize_ < 8 && objectCount_ - 1 > (std::uint64_t{1} << (8 * refSize_)) - 1) {
            malformed("more objects than references can name");
        }
        // The table lies between the objects and the trailer; the division keeps the product from wrapping.
        if (tableOffset_ < sizeof header + 1 || tableOffset_ > trailer ||
            objectCount_ > (trailer - tableOffset_) / offsetSize_) {
            malformed("offset table out of range");
        }
        // Every value read costs at least one reference byte, so the node count stays within the size; text
        // and data read again through shared references are bounded in total.
        nodeBudget_ = 2 * static_cast<std::uint64_t>(bytes_.size()) + 4096;
        byteBudget_ = 4 * static_cast<std::uint64_t>(bytes_.size()) + sharedExpansionAllowance;
        onPath_.assign(static_cast<std::size_t>(objectCount_), false);
        return readObject(top, 0);
    }

private:
    std::uint64_t bigEndian(std::uint64_t offset, std::size_t size) const {
        try {
            return bigEndianAt(bytes_, offset, size);
        } catch (const ByteRangeError&) {
            malformed("field extends past the end");
        }
    }

    // Bytes [offset, offset + size) must lie before the offset table.
    void require(std::uint64_t offset, std::uint64_t size) const {
        if (offset > tableOffset_ || size > tableOffset_ - offset) {
            malformed("object extends past its data");
        }
    }

    std::uint64_t objectOffset(std::uint64_t ref) const {
        if (ref >= objectCount_) {
            malformed("object reference out of range");
        }
        const std::uint64_t offset = bigEndian(tableOffset_ + ref * offsetSize_, offsetSize_);
        if (offset < sizeof header || offset >= tableOffset_) {
            malformed("object offset out of range");
        }
        return offset;
    }

    void spend(std::uint64_t nodes, std::uint64_t bytes) {
        if (nodes > nodeBudget_ || bytes > byteBudget_) {
            malformed("shared objects expand beyond the document's size");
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
        const std::uint8_t countMarker = bytes_[static_cast<std::size_t>(position)];
        if ((countMarker & 0xF0) != 0x10 || (countMarker & 0x0F) > 3) {
            malformed("invalid extended count");
        }
        const std::size_t size = std::size_t{1} << (countMarker & 0x0F);
        require(position + 1, size);
        const std::uint64_t value = bigEndian(position + 1, size);
        position += 1 + size;
        return value;
    }

    PropertyListValue readInteger(std::uint8_t marker, std::uint64_t position) const {
        const std::size_t size = std::size_t{1} << (marker & 0x0F);
        if ((marker & 0x0F) > 4) {
            malformed("integer wider than 16 bytes");
        }
        require(position, size);
        if (size < 8) {
            return PropertyListValue(static_cast<std::int64_t>(bigEndian(position, size)));
        }
        if (size == 8) {
            return PropertyListValue(static_cast<std::int64_t>(bigEndian(position, 8)));
        }
        // 16 bytes, two's complement: the value must fit in a signed or unsigned 64-bit integer.
        const std::uint64_t high = bigEndian(position, 8);
        const std::uint64_t low = bigEndian(position + 8, 8);
        if (high == 0) {
            return PropertyListValue(low);
        }
        if (high == std::numeric_limits<std::uint64_t>::max() && (low >> 63) == 1) {
            return PropertyListValue(static_cast<std::int64_t>(low));
        }
        malformed("integer beyond 64 bits");
    }

    PropertyListValue readObject(std::uint64_t ref, std::size_t depth) {
        if (depth > maximumDepth) {
            malformed("nesting too deep");
        }
        std::uint64_t position = objectOffset(ref);
        const std::uint8_t marker = bytes_[static_cast<std::size_t>(position)];
        ++position;
        spend(1, 0);
        switch (marker & 0xF0) {
        case 0x00:
            if (marker == 0x08 || marker == 0x09) {
                return PropertyListValue(marker == 0x09);
            }
            malformed("unsupported object type");
        case 0x10:
            return readInteger(marker, position);
        case 0x20: {
            if (marker == 0x22) {
                require(position, 4);
                return PropertyListValue(static_cast<double>(
                    std::bit_cast<float>(static_cast<std::uint32_t>(bigEndian(position, 4)))));
            }
            if (marker == 0x23) {
                require(position, 8);
                return PropertyListValue(std::bit_cast<double>(bigEndian(position, 8)));
            }
            malformed("unsupported real size");
        }
        case 0x30:
            if (marker != 0x33) {
                malformed("unsupported date size");
            }
            require(position, 8);
            return PropertyListValue(PropertyListDate{std::bit_cast<double>(bigEndian(position, 8))});
        case 0x40: {
            const std::uint64_t size = count(marker, position);
            require(position, size);
            spend(0, size);
            const auto* begin = bytes_.data() + position;
            return PropertyListValue(PropertyListValue::Data(begin, begin + size));
        }
        case 0x50: {
            const std::uint64_t size = count(marker, position);
            require(position, size);
            spend(0, size);
            std::string text(reinterpret_cast<const char*>(bytes_.data() + position),
                             static_cast<std::size_t>(size));
            for (const char c : text) {
                if (static_cast<unsigned char>(c) >= 0x80) {
                    malformed("non-ASCII byte in an ASCII string");
                }
            }
            return PropertyListValue(std::move(text));
        }
        case 0x60: {
            const std::uint64_t units = count(marker, position);
            if (units > (tableOffset_ - position) / 2) {
                malformed("object extends past its data");
            }
            spend(0, units * 3);
            std::u16string text(static_cast<std::size_t>(units), u'\0');
            for (std::size_t i = 0; i < text.size(); ++i) {
                text[i] = static_cast<char16_t>(bigEndian(position + 2 * i, 2));
            }
            return PropertyListValue(unicode::utf16ToUtf8(text));
        }
        case 0xA0:
        case 0xD0:
            return readContainer(ref, marker, position, depth);
        default:
            malformed("unsupported object type");
        }
    }

    PropertyListValue readContainer(std::uint64_t ref, std::uint8_t marker, std::uint64_t position,
                                    std::size_t depth) {
        const bool isArray = (marker & 0xF0) == 0xA0;
        const std::uint64_t entries = count(marker, position);
        const std::uint64_t refsPerEntry = isArray ? 1 : 2;
        if (entries > (tableOffset_ - position) / refSize_ / refsPerEntry) {
            malformed("object extends past its data");
        }
        if (onPath_[static_cast<std::size_t>(ref)]) {
            malformed("object contains itself");
        }
        onPath_[static_cast<std::size_t>(ref)] = true;
        const auto childRef = [&](std::uint64_t i) { return bigEndian(position + i * refSize_, refSize_); };
        PropertyListValue result;
        if (isArray) {
            PropertyListValue::Array array;
            array.reserve(static_cast<std::size_t>(entries));
            for (std::uint64_t i = 0; i < entries; ++i) {
                array.push_back(readObject(childRef(i), depth + 1));
            }
            result = PropertyListValue(std::move(array));
        } else {
            PropertyListValue::Dictionary dictionary;
            dictionary.reserve(static_cast<std::size_t>(entries));
            for (std::uint64_t i = 0; i < entries; ++i) {
                PropertyListValue key = readObject(childRef(i), depth + 1);
                if (key.kind() != PropertyListValue::Kind::string) {
                    malformed("dictionary key is not a string");
                }
                dictionary.emplace_back(key.string(), readObject(childRef(entries + i), depth + 1));
            }
            removeDuplicateKeys(dictionary);
            result = PropertyListValue(std::move(dictionary));
        }
        onPath_[static_cast<std::size_t>(ref)] = false;
        return result;
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t offsetSize_ = 0;
    std::size_t refSize_ = 0;
    std::uint64_t objectCount_ = 0;
    std::uint64_t tableOffset_ = 0;
    std::uint64_t nodeBudget_ = 0;
    std::uint64_t byteBudget_ = 0;
    std::vector<bool> onPath_;
};

} // namespace

std::vector<std::uint8_t> writeBinaryPropertyList(const PropertyListValue& document) {
    return Writer().write(document);
}

PropertyListValue readBinaryPropertyList(std::span<const std::uint8_t> bytes) {
    return Reader(bytes).read();
}

bool isBinaryPropertyList(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= sizeof header && std::memcmp(bytes.data(), header, sizeof header) == 0;
}

} // namespace orvella
