// Small owners for handles and heap blocks that an early return could leak.
#pragma once

#include <windows.h>

// Sole owner of a kernel handle: copying is deleted because two owners would close the same handle
// twice.
class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    ~UniqueHandle() { reset(); }

    HANDLE get() const { return handle_; }
    // Closes the held handle first, since the called function writes straight into handle_ and the
    // old value would be lost.
    HANDLE* put()
    {
        reset();
        return &handle_;
    }
    void reset(HANDLE handle = nullptr)
    {
        // Win32 calls report failure as null or as INVALID_HANDLE_VALUE, so neither is closed.
        if (handle_ && handle_ != INVALID_HANDLE_VALUE) {
            CloseHandle(handle_);
        }
        handle_ = handle;
    }
    // The caller must close the result; the destructor then finds null and does nothing.
    HANDLE release()
    {
        HANDLE handle = handle_;
        handle_ = nullptr;
        return handle;
    }
    explicit operator bool() const { return handle_ && handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_ = nullptr;
};

// A block on the process heap.
class HeapBlock {
public:
    // The block is not zeroed, and get() returns null if the allocation failed.
    explicit HeapBlock(SIZE_T bytes) : block_(HeapAlloc(GetProcessHeap(), 0, bytes)) {}
    HeapBlock(const HeapBlock&) = delete;
    HeapBlock& operator=(const HeapBlock&) = delete;
    ~HeapBlock()
    {
        if (block_) {
            HeapFree(GetProcessHeap(), 0, block_);
        }
    }
    void* get() const { return block_; }

private:
    void* block_;
};

// A COM interface pointer, released once.
template <typename Interface>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ~ComPtr()
    {
        if (pointer_) {
            pointer_->Release();
        }
    }
    Interface* get() const { return pointer_; }
    Interface* operator->() const { return pointer_; }
    // Use only while empty: unlike UniqueHandle::put, this does not release a pointer already
    // held.
    void** put()
    {
        return reinterpret_cast<void**>(&pointer_);
    }
    explicit operator bool() const { return pointer_ != nullptr; }

private:
    Interface* pointer_ = nullptr;
};
