// ferrow_read: the read floor. Reads standard input to its end in large
// blocks with read(2) and adds up its bytes, and does nothing else: what it
// costs to bring an instance's bytes in, before any of them is understood.
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <vector>

int main() {
    std::vector<unsigned char> block(std::size_t{1} << 20);
    std::uint64_t sum = 0;
    for (;;) {
        const ssize_t got = read(0, block.data(), block.size());
        if (got < 0) {
            if (errno == EINTR)
                continue;
            std::perror("ferrow_read: read");
            return 2;
        }
        if (got == 0)
            break;
        for (ssize_t i = 0; i < got; ++i)
            sum += block[static_cast<std::size_t>(i)];
    }
    std::printf("%llu\n", static_cast<unsigned long long>(sum));
    return 0;
}
