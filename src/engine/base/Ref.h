// Intrusive reference counting for every engine object.
//
// An object starts with one reference owned by its creator. `autorelease` hands
// that reference to the current autorelease pool, which the director drains once
// per frame; whoever wants to keep the object retains it before then.
#pragma once

#include <cassert>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

namespace engine {

class Ref {
public:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    virtual ~Ref();

    void retain() {
        assert(_referenceCount > 0 && "retain of a released object");
        ++_referenceCount;
    }
    void release() {
        assert(_referenceCount > 0 && "release of a released object");
        if (--_referenceCount == 0) delete this;
    }
    Ref* autorelease();
    unsigned getReferenceCount() const { return _referenceCount; }

protected:
    Ref() = default;

private:
    unsigned _referenceCount = 1;
};

// Objects handed over with autorelease(); released when the pool is drained.
class AutoreleasePool {
public:
    static AutoreleasePool& getInstance();
    void addObject(Ref* object);
    // Releases every object added so far, including objects added while draining.
    void clear();
    bool contains(const Ref* object) const;
    std::size_t size() const { return _objects.size(); }

private:
    std::vector<Ref*> _objects;
};

// Owning pointer: retains what it holds, releases it when reset or destroyed.
template <class T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(T* p) : _ptr(p) { if (_ptr) _ptr->retain(); }  // NOLINT: implicit by design
    RefPtr(const RefPtr& o) : RefPtr(o._ptr) {}
    RefPtr(RefPtr&& o) noexcept : _ptr(std::exchange(o._ptr, nullptr)) {}
    ~RefPtr() { if (_ptr) _ptr->release(); }

    RefPtr& operator=(const RefPtr& o) { reset(o._ptr); return *this; }
    RefPtr& operator=(RefPtr&& o) noexcept {
        if (this != &o) { T* old = _ptr; _ptr = std::exchange(o._ptr, nullptr); if (old) old->release(); }
        return *this;
    }
    RefPtr& operator=(T* p) { reset(p); return *this; }

    void reset(T* p = nullptr) {
        if (p) p->retain();
        T* old = _ptr;
        _ptr = p;
        if (old) old->release();
    }
    T* get() const { return _ptr; }
    T* operator->() const { return _ptr; }
    T& operator*() const { return *_ptr; }
    explicit operator bool() const { return _ptr != nullptr; }
    operator T*() const { return _ptr; }  // NOLINT: convenient for engine calls

private:
    T* _ptr = nullptr;
};

// Two-step creation: allocate, init, autorelease; nothing when init fails.
// Usage: `static Foo* create(int a) { return engine::createWithInit<Foo>(a); }`
// where Foo has `bool init(int a)`.
template <class T, class... Args>
T* createWithInit(Args&&... args) {
    T* obj = new (std::nothrow) T();
    if (obj && obj->init(std::forward<Args>(args)...)) {
        obj->autorelease();
        return obj;
    }
    delete obj;
    return nullptr;
}

}  // namespace engine
