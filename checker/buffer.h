// ferrow: growable arrays of plain values for the checker's large arrays.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "memory.h"

namespace ferrow {

// A growable array of trivially copyable values. Unlike std::vector, it
// never fills what it grows with: new elements hold whatever the storage
// held until they are written. Small arrays live on the heap; from
// memory::large bytes on, an array lives in a block of the memory pool,
// where growing moves pages instead of copying them and the storage of an
// array let go serves the next one. Its storage can be handed to an array
// of another type (recast), for a phase that rewrites an array in place
// into smaller values. Throws std::bad_alloc when memory runs out.
template <class T>
class buffer {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    buffer() = default;
    // n elements, not filled.
    explicit buffer(std::size_t n) { resize(n); }
    buffer(buffer&& o) noexcept
        : data_(std::exchange(o.data_, nullptr)), size_(std::exchange(o.size_, 0)), cap_(std::exchange(o.cap_, 0)),
          bytes_(std::exchange(o.bytes_, 0)), pooled_(std::exchange(o.pooled_, false)) {}
    buffer& operator=(buffer&& o) noexcept {
        buffer(std::move(o)).swap(*this);
        return *this;
    }
    ~buffer() { release(); }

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
            grow();
        data_[size_++] = x;
    }
    // x, then y: one test for room.
    void push_back(const T& x, const T& y) {
        if (cap_ - size_ < 2)
            grow();
        data_[size_] = x;
        data_[size_ + 1] = y;
        size_ += 2;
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
        std::size_t bytes = n * sizeof(T);
        if (pooled_) {
            data_ = static_cast<T*>(memory::grow(data_, bytes_, bytes));
        } else {
            const bool pooled = bytes >= memory::large;
            T* p = static_cast<T*>(pooled ? memory::take(bytes) : ::operator new(bytes));
            const std::size_t size = size_;
            if (size > 0)
                std::memcpy(p, data_, size * sizeof(T));
            release();
            data_ = p;
            size_ = size;
            pooled_ = pooled;
        }
        bytes_ = bytes;
        cap_ = bytes / sizeof(T);
    }
    // Moves the elements of o after these; o is left empty. When both live
    // in the pool, the pages of o move with them (memory::append), so that
    // the pages touched and the peak stay those of the two arrays. An empty
    // o in the pool, as an array made ready for a half that held none of
    // its kind, gives its block back to the system (memory::drop).
    void append(buffer&& o) {
        if (o.size_ == 0) {
            if (std::exchange(o.pooled_, false))
                memory::drop(std::exchange(o.data_, nullptr), o.bytes_);
            o.release();
            return;
        }
        if (pooled_ && o.pooled_) {
            std::size_t bytes = bytes_;
            data_ = static_cast<T*>(memory::append(data_, bytes, size_ * sizeof(T), std::exchange(o.data_, nullptr),
                                                   o.bytes_, o.size_ * sizeof(T)));
            bytes_ = bytes;
            cap_ = bytes / sizeof(T);
            size_ += o.size_;
            o.size_ = o.cap_ = o.bytes_ = 0;
            o.pooled_ = false;
            return;
        }
        reserve(size_ + o.size_);
        std::memcpy(data_ + size_, o.data_, o.size_ * sizeof(T));
        size_ += o.size_;
        o.release();
    }
    void clear() { size_ = 0; }
    void swap(buffer& o) noexcept {
        std::swap(data_, o.data_);
        std::swap(size_, o.size_);
        std::swap(cap_, o.cap_);
        std::swap(bytes_, o.bytes_);
        std::swap(pooled_, o.pooled_);
    }

    // Hands the storage, its contents as they lie, to an array of n values
    // of type U, which must fit in it; whole pages beyond them go back to
    // the pool for the next phase.
    template <class U>
    buffer<U> recast(std::size_t n) && {
        buffer<U> out;
        if (pooled_)
            bytes_ = memory::shrink(data_, bytes_, n * sizeof(U));
        out.data_ = reinterpret_cast<U*>(std::exchange(data_, nullptr));
        out.size_ = n;
        out.bytes_ = std::exchange(bytes_, 0);
        out.cap_ = out.bytes_ / sizeof(U);
        out.pooled_ = std::exchange(pooled_, false);
        size_ = cap_ = 0;
        return out;
    }

private:
    template <class>
    friend class buffer;

    // Room for twice as many: out of line, so that a loop that pushes
    // keeps its registers whatever the compiler makes of the rest.
    [[gnu::noinline]] void grow() { reserve(cap_ < 16 ? 16 : 2 * cap_); }

    static constexpr std::size_t max_size() { return static_cast<std::size_t>(-1) / 2 / sizeof(T); }

    void release() noexcept {
        if (pooled_)
            memory::give(data_, bytes_);
        else
            ::operator delete(data_);
        data_ = nullptr;
        size_ = cap_ = bytes_ = 0;
        pooled_ = false;
    }

    T* data_ = nullptr;
    std::size_t size_ = 0, cap_ = 0;
    std::size_t bytes_ = 0;  // the storage's whole size
    bool pooled_ = false;    // whether the storage is a block of the pool
};

}  // namespace ferrow
