#include "app/core/CountText.h"

#include "bignum/StreamOutput.h"

#include <algorithm>
#include <memory>
#include <ostream>
#include <sstream>
#include <streambuf>

using bignum::BigInteger;

namespace {

// An output stream buffer over a caller's fixed array: what does not fit is dropped, because
// overflow() keeps its default answer, end of file.
class FixedArrayBuffer final : public std::streambuf {
public:
    FixedArrayBuffer(char* begin, std::size_t size) { setp(begin, begin + size); }
};

} // namespace

std::string countTextOf(const BigInteger& total) {
    // Zero-filled before use, so that the text ends at the first zero when it is shorter.
    const auto buffer = std::make_unique<char[]>(countTextBufferSize);
    {
        FixedArrayBuffer streamBuffer(buffer.get(), countTextBufferSize);
        std::ostream stream(&streamBuffer);
        stream << total; // output beyond the buffer is dropped; the stream state is not examined
    }
    return std::string(truncatedText({buffer.get(), countTextBufferSize}, countTextBufferSize - 1));
}

std::string_view truncatedText(std::span<const char> buffer, std::size_t limit) noexcept {
    const auto zero = std::find(buffer.begin(), buffer.end(), '\0');
    const auto available = static_cast<std::size_t>(zero - buffer.begin());
    return std::string_view(buffer.data(), std::min(available, limit));
}

std::string decimalText(const BigInteger& value) {
    std::ostringstream stream;
    stream << value;
    return stream.str();
}
