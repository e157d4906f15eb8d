// What objects may hold and how templates apply to them: creation defaults
// and required attributes, sensitive values, matching and updates.
#pragma once

#include "platform/softtoken/attributes.h"

#include <p11-kit/pkcs11.h>

namespace zvst {

// A template as a map; refuses null values with a length, repeated types and
// values whose size does not fit the type.
CK_RV templateToMap(const CK_ATTRIBUTE* attrs, CK_ULONG count, AttrMap& out);

// A new object from a creation template, with the defaults filled in.
CK_RV buildObject(const CK_ATTRIBUTE* attrs, CK_ULONG count, AttrMap& out);

// Values of private and secret keys that are never revealed.
bool isSensitive(const AttrMap& object, CK_ATTRIBUTE_TYPE type);

bool matchesTemplate(const AttrMap& object, const AttrMap& wanted);

// Checks an update template against the object; CKR_OK when it may be applied.
CK_RV checkUpdate(const AttrMap& object, const AttrMap& update);

}  // namespace zvst
