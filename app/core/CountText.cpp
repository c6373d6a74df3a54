#include "app/core/CountText.h"

#include "bignum/StreamOutput.h"
#include "engine/Factorial.h"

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

std::wstring factorialCountText(std::uint32_t n) {
    BigInteger total;
    factorial(total, n);
    return countTextOf(total);
}

std::wstring countTextOf(const BigInteger& total) {
    // Both buffers are zero-filled before use. On the heap: 10,000 wide characters are 40 kB here.
    const auto narrow = std::make_unique<char[]>(countTextBufferSize);
    {
        FixedArrayBuffer buffer(narrow.get(), countTextBufferSize);
        std::ostream stream(&buffer);
        stream << total; // output beyond the buffer is dropped; the stream state is not examined
    }
    const auto wide = std::make_unique<wchar_t[]>(countTextBufferSize);
    const std::size_t length =
        widenTruncated({narrow.get(), countTextBufferSize}, {wide.get(), countTextBufferSize});
    return std::wstring(wide.get(), length);
}

std::size_t widenTruncated(std::span<const char> narrow, std::span<wchar_t> wide) noexcept {
    if (wide.empty())
        return 0;
    const auto zero = std::find(narrow.begin(), narrow.end(), '\0');
    const auto available = static_cast<std::size_t>(zero - narrow.begin());
    const std::size_t count = std::min(available, wide.size() - 1);
    for (std::size_t i = 0; i < count; ++i)
        wide[i] = static_cast<wchar_t>(static_cast<unsigned char>(narrow[i]));
    wide[count] = L'\0';
    return count;
}

std::string decimalText(const BigInteger& value) {
    std::ostringstream stream;
    stream << value;
    return stream.str();
}
