// Handles given out by the stand-in are numbers, never addresses: a number is used once, so a
// handle kept after its object went (a destroyed window, a destroyed menu) finds nothing
// instead of whatever took the old object's place.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

template <typename Object, typename Handle>
class HandleTable {
public:
    Handle add(std::unique_ptr<Object> object)
    {
        std::lock_guard lock(mutex_);
        Handle handle = reinterpret_cast<Handle>(nextNumber_++);
        objects_.emplace(reinterpret_cast<std::uintptr_t>(handle), std::move(object));
        return handle;
    }

    // Only the GUI thread that owns the objects may use what this gives.
    Object* find(Handle handle) const
    {
        std::lock_guard lock(mutex_);
        auto found = objects_.find(reinterpret_cast<std::uintptr_t>(handle));
        return found == objects_.end() ? nullptr : found->second.get();
    }

    bool contains(Handle handle) const { return find(handle) != nullptr; }

    // Gives the object back to the caller, who decides when it goes.
    std::unique_ptr<Object> remove(Handle handle)
    {
        std::lock_guard lock(mutex_);
        auto found = objects_.find(reinterpret_cast<std::uintptr_t>(handle));
        if (found == objects_.end())
            return nullptr;
        std::unique_ptr<Object> object = std::move(found->second);
        objects_.erase(found);
        return object;
    }

    std::vector<Handle> handles() const
    {
        std::lock_guard lock(mutex_);
        std::vector<Handle> all;
        for (const auto& entry : objects_)
            all.push_back(reinterpret_cast<Handle>(entry.first));
        return all;
    }

private:
    mutable std::mutex mutex_;
    std::unordered_map<std::uintptr_t, std::unique_ptr<Object>> objects_;
    // Far from small integers, so that a resource number or a count never passes for one.
    std::uintptr_t nextNumber_ = 0x10000;
};
