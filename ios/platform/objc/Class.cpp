#include "Class.h"

#include "NSException.h"
#include "Immortal.h"
#include "NSObject.h"

#include <list>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

namespace objc {

namespace {

struct Registry {
    std::shared_mutex mutex;
    std::unordered_map<std::string, const Class*> classes;
};

// Built on first use, since classes register from static initializers in any order.
Registry& registry() {
    static objc::Immortal<Registry> instance;
    return *instance;
}

}  // namespace

// An open-addressed index over a class's own methods, at most half full, so a probe always ends at an
// empty slot. A slot's hash is compared before its name.
struct Class::Table {
    struct Slot {
        std::size_t hash = 0;
        std::string_view name;
        const Method* method = nullptr;  // null: an empty slot
    };
    explicit Table(std::size_t capacity) : mask(capacity - 1), slots(capacity) {}

    void insert(std::size_t hash, std::string_view name, const Method* method) {
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            Slot& slot = slots[i];
            if (!slot.method || (slot.hash == hash && slot.name == name)) {
                slot = {hash, name, method};
                return;
            }
        }
    }

    std::size_t mask;
    std::vector<Slot> slots;
};

// Bumped whenever a method is added to any class: a lookup cache of another generation is stale, since
// the method may have been added to a superclass.
std::atomic<std::uint64_t> methodGeneration{0};

// What lookups along a class's chain found, for one generation of the classes. It only grows: a slot
// is filled once, with an entry that never changes, so readers take it without a lock; a full cache is
// replaced by a larger one. Kept at most half full.
struct Class::Cache {
    struct Entry {
        std::size_t hash;
        std::string name;
        const Method* method;  // null: the chain has no such method
    };
    Cache(std::uint64_t generation, std::size_t capacity)
        : generation(generation), mask(capacity - 1), slots(new std::atomic<const Entry*>[capacity]) {
        for (std::size_t i = 0; i < capacity; ++i) slots[i].store(nullptr, std::memory_order_relaxed);
    }

    const Entry* find(std::string_view name, std::size_t hash) const {
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const Entry* entry = slots[i].load(std::memory_order_acquire);
            if (!entry) return nullptr;
            if (entry->hash == hash && entry->name == name) return entry;
        }
    }
    // Under the class's publish mutex.
    void insert(const Entry* entry) {
        for (std::size_t i = entry->hash & mask;; i = (i + 1) & mask) {
            if (!slots[i].load(std::memory_order_relaxed)) {
                slots[i].store(entry, std::memory_order_release);
                ++count;
                return;
            }
        }
    }

    const std::uint64_t generation;
    const std::size_t mask;
    std::unique_ptr<std::atomic<const Entry*>[]> slots;
    std::size_t count = 0;  // under the class's publish mutex
};

// What a class has made, kept as long as the class: a replaced method or a table that is no longer the
// published one may still be in use by a send that read it earlier.
struct Class::Storage {
    struct Entry {
        std::string name;
        Method method;
    };
    // Lists, so that entries never move; unlike a deque, an empty one allocates nothing (most classes
    // add few methods, and many are never looked up).
    std::list<Entry> methods;
    std::vector<std::unique_ptr<Table>> tables;
    std::vector<const Entry*> current;  // the newest entry for each selector
    std::list<Cache::Entry> cacheEntries;
    std::vector<std::unique_ptr<Cache>> caches;
};

Class::Class(std::string name, const Class* superclass, Factory factory, Accepts accepts)
    : name_(std::move(name)),
      superclass_(superclass),
      factory_(std::move(factory)),
      accepts_(accepts),
      storage_(std::make_unique<Storage>()) {}

Class::~Class() = default;

void Class::publish(std::string_view selector, Method method) {
    std::lock_guard lock(publishMutex_);
    Storage& storage = *storage_;
    const Storage::Entry& entry = storage.methods.emplace_back(Storage::Entry{std::string(selector), std::move(method)});
    bool replaced = false;
    for (const Storage::Entry*& current : storage.current) {
        if (current->name == entry.name) {
            current = &entry;
            replaced = true;
        }
    }
    if (!replaced) storage.current.push_back(&entry);
    std::size_t capacity = 4;
    while (capacity < 2 * storage.current.size()) capacity *= 2;
    auto table = std::make_unique<Table>(capacity);
    for (const Storage::Entry* current : storage.current) {
        table->insert(selectorHash(current->name), current->name, &current->method);
    }
    table_.store(table.get(), std::memory_order_release);
    storage.tables.push_back(std::move(table));
    methodGeneration.fetch_add(1, std::memory_order_acq_rel);
}

const Method* Class::find(std::string_view selector, std::size_t hash) const {
    const Table* table = table_.load(std::memory_order_acquire);
    if (!table) return nullptr;
    for (std::size_t i = hash & table->mask;; i = (i + 1) & table->mask) {
        const Table::Slot& slot = table->slots[i];
        if (!slot.method) return nullptr;
        if (slot.hash == hash && slot.name == selector) return slot.method;
    }
}

const Method* Class::lookup(std::string_view selector, std::size_t hash) const {
    // The generation is read before the chain, so a method added meanwhile makes this result stale.
    const std::uint64_t generation = methodGeneration.load(std::memory_order_acquire);
    if (const Cache* cache = cache_.load(std::memory_order_acquire); cache && cache->generation == generation) {
        if (const Cache::Entry* entry = cache->find(selector, hash)) return entry->method;
    }
    const Method* found = nullptr;
    for (const Class* c = this; c && !found; c = c->superclass_) found = c->find(selector, hash);
    remember(generation, selector, hash, found);
    return found;
}

void Class::remember(std::uint64_t generation, std::string_view selector, std::size_t hash, const Method* method) const {
    std::lock_guard lock(publishMutex_);
    if (methodGeneration.load(std::memory_order_acquire) != generation) return;
    Storage& storage = *storage_;
    Cache* cache = cache_.load(std::memory_order_relaxed);
    if (cache && cache->generation != generation) cache = nullptr;
    if (cache && cache->find(selector, hash)) return;
    if (!cache || 2 * (cache->count + 1) > cache->mask + 1) {
        auto grown = std::make_unique<Cache>(generation, cache ? 2 * (cache->mask + 1) : 16);
        if (cache) {
            for (std::size_t i = 0; i <= cache->mask; ++i) {
                if (const Cache::Entry* entry = cache->slots[i].load(std::memory_order_relaxed)) grown->insert(entry);
            }
        }
        cache = grown.get();
        storage.caches.push_back(std::move(grown));
    }
    cache->insert(&storage.cacheEntries.emplace_back(Cache::Entry{hash, std::string(selector), method}));
    cache_.store(cache, std::memory_order_release);
}

Class& Class::allocateClassPair(const Class& superclass, std::string name) {
    return *new Class(std::move(name), &superclass, superclass.factory_, superclass.accepts_);
}

void Class::registerClassPair() { registerClass(*this, name_); }

bool Class::isSubclassOfClass(const Class& other) const {
    for (const Class* c = this; c; c = c->superclass_) {
        if (c == &other) return true;
    }
    return false;
}

Ref<NSObject> Class::createInstance() const {
    if (!factory_) {
        NSException::raise(NSInvalidArgumentException, "class '" + name_ + "' has no plain initialization");
    }
    Ref<NSObject> object = factory_();
    // A run-time subclass shares its superclass's factory; its instances still take this class.
    if (&object->cls() != this) object_setClass(*object, *this);
    return object;
}

void registerClass(const Class& cls, std::string_view name) {
    Registry& r = registry();
    std::unique_lock lock(r.mutex);
    r.classes.insert_or_assign(std::string(name), &cls);
}

const Class* NSClassFromString(std::string_view name) {
    Registry& r = registry();
    std::shared_lock lock(r.mutex);
    auto it = r.classes.find(std::string(name));
    return it == r.classes.end() ? nullptr : it->second;
}

}  // namespace objc
