/*
 * Copy helpers for event values; each answers null for null input. The URL copy parses the
 * absolute string again and falls back to the given URL when that parse fails.
 */
#include "FanOut.h"

namespace modules::fanout {

Ref<foundation::NSDictionary> copyOf(const Ref<foundation::NSDictionary>& dictionary) {
    return dictionary ? foundation::NSDictionary::dictionaryWithDictionary(*dictionary) : nullptr;
}

Ref<foundation::NSURL> copyOf(const Ref<foundation::NSURL>& url) {
    if (!url) return nullptr;
    Ref<foundation::NSURL> copy = foundation::NSURL::URLWithString(url->absoluteString());
    return copy ? copy : url;
}

Ref<foundation::NSData> copyOf(const Ref<foundation::NSData>& data) {
    return data ? foundation::NSData::withBytes(data->bytes()) : nullptr;
}

}  // namespace modules::fanout
