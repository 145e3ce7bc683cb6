// The stand-in's tables of the objects that the program names: windows, menus and sockets by
// the handles that the stand-in gives out, tray icons by the window and number that the
// program chose. The tables are used from more than one thread (a ring's thread sends to a
// window), so each keeps its own lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

template <typename Key, typename Object>
class ObjectTable {
public:
    // False, and the table stays as it was, when the key is taken.
    bool add(const Key& key, std::unique_ptr<Object> object)
    {
        std::lock_guard lock(mutex_);
        return objects_.try_emplace(key, std::move(object)).second;
    }

    // Only the thread that owns the objects may use what this gives.
    Object* find(const Key& key) const
    {
        std::lock_guard lock(mutex_);
        auto found = objects_.find(key);
        return found == objects_.end() ? nullptr : found->second.get();
    }

    bool contains(const Key& key) const { return find(key) != nullptr; }

    // Gives the object back to the caller, who decides when it goes.
    std::unique_ptr<Object> remove(const Key& key)
    {
        std::lock_guard lock(mutex_);
        auto found = objects_.find(key);
        if (found == objects_.end())
            return nullptr;
        std::unique_ptr<Object> object = std::move(found->second);
        objects_.erase(found);
        return object;
    }

    // In the order of the keys.
    std::vector<Key> keys() const
    {
        std::lock_guard lock(mutex_);
        std::vector<Key> all;
        all.reserve(objects_.size());
        for (const auto& entry : objects_)
            all.push_back(entry.first);
        return all;
    }

private:
    mutable std::mutex mutex_;
    std::map<Key, std::unique_ptr<Object>> objects_;
};

// Handles given out by the stand-in are numbers, never addresses: a number is used once, so a
// handle kept after its object went (a destroyed window, a closed socket) finds nothing
// instead of whatever took the old object's place.
template <typename Object, typename Handle>
class HandleTable {
public:
    Handle add(std::unique_ptr<Object> object)
    {
        const Handle handle = handleOfNumber(nextNumber_++);
        objects_.add(handle, std::move(object));
        return handle;
    }

    Object* find(Handle handle) const { return objects_.find(handle); }

    bool contains(Handle handle) const { return objects_.contains(handle); }

    std::unique_ptr<Object> remove(Handle handle) { return objects_.remove(handle); }

    // In the order they were given out.
    std::vector<Handle> handles() const { return objects_.keys(); }

private:
    // Window and menu handles are pointers on Windows, sockets are numbers.
    static Handle handleOfNumber(std::uintptr_t number)
    {
        if constexpr (std::is_pointer_v<Handle>)
            return reinterpret_cast<Handle>(number);
        else
            return static_cast<Handle>(number);
    }

    ObjectTable<Handle, Object> objects_;
    // Far from small integers, so that a resource number or a count never passes for one.
    std::atomic<std::uintptr_t> nextNumber_ = 0x10000;
};
