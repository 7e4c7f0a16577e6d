// ferrow: growable arrays of plain values for the checker's large arrays.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <span>
#include <type_traits>
#include <utility>

namespace ferrow {

// A growable array of trivially copyable values. Unlike std::vector, it
// never fills what it grows with: new elements hold whatever the storage
// held until they are written. Its storage can be handed to an array of
// another type (recast), for a phase that rewrites an array in place into
// smaller values. Throws std::bad_alloc when memory runs out.
template <class T>
class buffer {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    buffer() = default;
    // n elements, not filled.
    explicit buffer(std::size_t n) { resize(n); }
    buffer(buffer&& o) noexcept
        : data_(std::exchange(o.data_, nullptr)), size_(std::exchange(o.size_, 0)), cap_(std::exchange(o.cap_, 0)) {}
    buffer& operator=(buffer&& o) noexcept {
        buffer(std::move(o)).swap(*this);
        return *this;
    }
    ~buffer() { ::operator delete(data_); }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T* data() { return data_; }
    const T* data() const { return data_; }
    T* begin() { return data_; }
    T* end() { return data_ + size_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }
    T& back() { return data_[size_ - 1]; }

    void push_back(const T& x) {
        if (size_ == cap_)
            reserve(cap_ < 16 ? 16 : 2 * cap_);
        data_[size_++] = x;
    }
    void pop_back() { --size_; }
    // New elements are not filled.
    void resize(std::size_t n) {
        if (n > cap_)
            reserve(n);
        size_ = n;
    }
    // n elements, each x.
    void assign(std::size_t n, const T& x) {
        resize(n);
        std::fill_n(data_, n, x);
    }
    void reserve(std::size_t n) {
        if (n <= cap_)
            return;
        if (n > max_size())
            throw std::bad_alloc();
        T* p = static_cast<T*>(::operator new(n * sizeof(T)));
        if (size_ > 0)
            std::memcpy(p, data_, size_ * sizeof(T));
        ::operator delete(data_);
        data_ = p;
        cap_ = n;
    }
    void clear() { size_ = 0; }
    void swap(buffer& o) noexcept {
        std::swap(data_, o.data_);
        std::swap(size_, o.size_);
        std::swap(cap_, o.cap_);
    }

    // Hands the storage, its contents as they lie, to an array of n values
    // of type U, which must fit in it.
    template <class U>
    buffer<U> recast(std::size_t n) && {
        buffer<U> out;
        out.data_ = reinterpret_cast<U*>(std::exchange(data_, nullptr));
        out.size_ = n;
        out.cap_ = std::exchange(cap_, 0) * sizeof(T) / sizeof(U);
        size_ = 0;
        return out;
    }

private:
    template <class>
    friend class buffer;

    static constexpr std::size_t max_size() { return static_cast<std::size_t>(-1) / 2 / sizeof(T); }

    T* data_ = nullptr;
    std::size_t size_ = 0, cap_ = 0;
};

}  // namespace ferrow
