// An owning array whose index operator checks its bounds.
#pragma once

#include <exception>
#include <string>

template <class T>
class autoarray {
public:
    // Deliberately outside the quarn_exception family.
    class range_error : public std::exception {
    public:
        explicit range_error(std::string what) : what_(std::move(what)) {}
        const char *what() const noexcept override { return what_.c_str(); }

    private:
        std::string what_;
    };

    autoarray() = default;
    explicit autoarray(int n) { set_size(n); }
    ~autoarray() { delete[] data_; }
    autoarray(const autoarray &) = delete;
    autoarray &operator=(const autoarray &) = delete;

    // Bounds first, then whether there is any storage.
    T &operator[](int i) { return at(i); }
    const T &operator[](int i) const { return const_cast<autoarray *>(this)->at(i); }

    // Drops every element and makes n fresh default-constructed ones
    // (a negative n is taken as 0).
    void set_size(int n) {
        delete[] data_;
        data_ = nullptr;
        size_ = 0;
        if (n > 0) {
            data_ = new T[n]();
            size_ = n;
        }
    }

    int size() const { return size_; }
    bool empty() const { return size_ == 0; }

private:
    T &at(int i) {
        if (i < 0 || i >= size_)
            throw range_error("out of bounds");
        if (!data_)
            throw range_error("no data");
        return data_[i];
    }

    int size_ = 0;
    T *data_ = nullptr;
};
