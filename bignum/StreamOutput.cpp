#include "bignum/StreamOutput.h"

#include "bignum/detail/RadixConversion.h"

#include <string>

namespace bignum {

namespace {

using detail::Digit;
using detail::digitSymbol;

// Streams the digits in runs straight into the stream: the text of a large number is never held
// as a whole. Used only when the stream's width is 0, where the runs insert exactly what one
// insertion of the whole text would.
class StreamDigitSink final : public detail::DigitSink {
public:
    explicit StreamDigitSink(std::ostream& os) : os_(os) {}
    void put(const Digit* digits, std::size_t count) override {
        char text[1024];
        while (count > 0) {
            const std::size_t run = count < sizeof text ? count : sizeof text;
            for (std::size_t i = 0; i < run; ++i) {
                text[i] = digitSymbol(digits[i]);
            }
            os_.write(text, static_cast<std::streamsize>(run));
            digits += run;
            count -= run;
        }
    }

private:
    std::ostream& os_;
};

} // namespace

std::ostream& operator<<(std::ostream& os, const BigUnsigned& x) {
    const std::ios_base::fmtflags flags = os.flags();
    detail::Base base;
    if (flags & std::ios_base::dec) {
        base = 10;
    } else if (flags & std::ios_base::hex) {
        base = 16;
        if (flags & std::ios_base::showbase) {
            os << "0x";
        }
    } else if (flags & std::ios_base::oct) {
        base = 8;
        if (flags & std::ios_base::showbase) {
            os << "0";
        }
    } else {
        throw "std::ostream << BigUnsigned: Could not determine the desired base from "
              "output-stream "
              "flags";
    }
    if (x.isZero()) {
        os << "0";
    } else if (os.width() != 0) {
        // Padding needs the whole text in one insertion.
        detail::StringDigitSink sink;
        detail::convertToBase(x.blocks(), x.length(), base, sink);
        os << sink.text;
    } else {
        StreamDigitSink sink(os);
        detail::convertToBase(x.blocks(), x.length(), base, sink);
    }
    return os;
}

std::ostream& operator<<(std::ostream& os, const BigInteger& x) {
    if (x.sign() == BigInteger::negative) {
        os << "-";
    }
    return os << x.magnitude();
}

} // namespace bignum
