#include "backend/source/providers/implementations/uuid.h"

#include <random>

namespace Backend {

Bytes generateUuid() {
    static constexpr char kDigits[] = "0123456789abcdef";
    // A fresh seed for every identifier: no generator state is shared between
    // threads or kept between calls.
    std::random_device device("default");
    std::mt19937 generator(device());
    std::uniform_int_distribution<int> digit(0, 15);
    std::uniform_int_distribution<int> variant(8, 11);

    Bytes text;
    text.reserve(36);
    const auto digits = [&](int count) {
        for (int i = 0; i < count; ++i) text.push_back(static_cast<std::uint8_t>(kDigits[digit(generator)]));
    };
    digits(8);
    text.push_back('-');
    digits(4);
    text.push_back('-');
    text.push_back('4');
    digits(3);
    text.push_back('-');
    text.push_back(static_cast<std::uint8_t>(kDigits[variant(generator)]));
    digits(3);
    text.push_back('-');
    digits(12);
    return text;
}

}  // namespace Backend
