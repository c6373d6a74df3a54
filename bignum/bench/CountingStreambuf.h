#pragma once

// A stream buffer that counts the characters written to it and keeps none: the benches time the
// conversion to text, not the storing of the text.

#include <cstddef>
#include <ios>
#include <streambuf>

class CountingStreambuf final : public std::streambuf {
public:
    std::size_t count = 0;

protected:
    int_type overflow(int_type c) override {
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            ++count;
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char*, std::streamsize n) override {
        count += static_cast<std::size_t>(n);
        return n;
    }
};
