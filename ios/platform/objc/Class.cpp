#include "Class.h"

#include "NSException.h"
#include "NSObject.h"

#include <deque>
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
    static Registry* instance = new Registry;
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

// What a class has made, kept as long as the class: a replaced method or a table that is no longer the
// published one may still be in use by a send that read it earlier.
struct Class::Storage {
    struct Entry {
        std::string name;
        Method method;
    };
    std::deque<Entry> methods;  // a deque, so entries never move
    std::vector<std::unique_ptr<Table>> tables;
    std::vector<const Entry*> current;  // the newest entry for each selector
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
    for (const Class* c = this; c; c = c->superclass_) {
        if (const Method* method = c->find(selector, hash)) return method;
    }
    return nullptr;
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
