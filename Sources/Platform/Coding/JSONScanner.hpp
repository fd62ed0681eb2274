// A strict JSON scanner over UTF-8 text: the grammar of RFC 8259, an optional byte-order mark, at most
// 512 nested containers, well-formed UTF-8 in strings, and numbers read as the document tree keeps them.
// readJSON builds whole trees with it; readers that want only part of a document walk it member by
// member and pass over the rest (skipValue checks what it passes over as strictly as readValue).
#pragma once

#include <Platform/Coding/CodingValue.hpp>
#include <string>
#include <string_view>

namespace orvella {

class JSONScanner {
public:
    // Thrown for text that is not JSON, with what was wrong and where.
    struct Malformed {
        const char* what;
        std::size_t offset;
    };

    explicit JSONScanner(std::string_view text)
        : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()) {}

    // A byte-order mark may open the text; a partial one is an error.
    void skipByteOrderMark();

    // The next significant character, not consumed; the end of the text is an error.
    char peek() {
        skipWhitespace();
        if (p_ == end_) {
            fail("unexpected end of text");
        }
        return *p_;
    }
    void expect(char c) {
        if (peek() != c) {
            fail("unexpected character");
        }
        ++p_;
    }
    // Consumes one character already seen by peek().
    void advance() { ++p_; }
    bool atEnd() {
        skipWhitespace();
        return p_ == end_;
    }
    // After a member or element: true at the closing character, false at a comma.
    bool closes(char closing) {
        const char next = peek();
        ++p_;
        if (next == closing) {
            return true;
        }
        if (next != ',') {
            fail("expected ',' or the end of the container");
        }
        return false;
    }
    void literal(std::string_view word);

    // Any value into a tree: objects keep the last of equal keys (in its place), integers that fit 64 bits
    // stay exact (signed when negative), and every other number becomes a double; a whole double whose
    // text names another number (9007199254740993) is marked as rounded. Numbers beyond the range of
    // doubles are refused.
    void readValue(CodingValue& out);
    // Checks a value without keeping it.
    void skipValue();

    // The rest of a string after its opening quote, appended to `out` unless it is null.
    void readString(std::string* out);
    // The rest of a member name after its opening quote: a view of the text itself unless it holds escapes
    // or multi-byte characters, which are decoded into a buffer (valid until the next name is read).
    std::string_view readKey();
    // A number into `out`, or only checked when it is null.
    void readNumber(CodingValue* out);

    // Containers: enter() after the opening character (counts the depth), leave() after the closing one.
    void enter() {
        if (depth_ >= maximumDepth) {
            fail("containers nested deeper than 512 levels");
        }
        ++depth_;
    }
    void leave() { --depth_; }

    // An object whose members `member(key)` reads (each must consume its value); false, with the value
    // passed over, when the value is not an object.
    template <class Member> bool readObject(Member&& member) {
        if (peek() != '{') {
            skipValue();
            return false;
        }
        ++p_;
        enter();
        if (peek() == '}') {
            ++p_;
        } else {
            for (;;) {
                if (peek() != '"') {
                    fail("expected a member name");
                }
                ++p_;
                const std::string_view key = readKey();
                expect(':');
                member(key);
                if (closes('}')) {
                    break;
                }
            }
        }
        leave();
        return true;
    }

    // An array whose elements `element()` reads (each call must consume one); false, with the value passed
    // over, when the value is not an array.
    template <class Element> bool readArray(Element&& element) {
        if (peek() != '[') {
            skipValue();
            return false;
        }
        ++p_;
        enter();
        if (peek() == ']') {
            ++p_;
        } else {
            for (;;) {
                element();
                if (closes(']')) {
                    break;
                }
            }
        }
        leave();
        return true;
    }

    [[noreturn]] void fail(const char* what) const {
        throw Malformed{what, static_cast<std::size_t>(p_ - begin_)};
    }

private:
    static constexpr int maximumDepth = 512;

    void skipWhitespace() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) {
            ++p_;
        }
    }
    void skipPlainBytes();
    unsigned hexQuad();
    void readEscape(std::string* out);
    void readMultiByte(std::string* out);

    const char* begin_;
    const char* p_;
    const char* end_;
    int depth_ = 0;
    std::string key_;
    // Members and elements of the containers being read, innermost last.
    CodingValue::Dictionary members_;
    CodingValue::Array elements_;
};

} // namespace orvella
