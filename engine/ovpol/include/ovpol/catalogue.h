// The message catalogue of the policy layer, module 1, numbers 2000 to 2016: the activity
// texts of the policies, capabilities and object file tables, and the names of the object
// file table's own two roles.
#pragma once

#include "msgtable/msgtable.h"
#include "ovkit/api.h"
#include "ovkit/messages.h"

namespace orvane {

extern const msgtable::MessageType1 Msg2000;  // "Creating Orvane policy"
extern const msgtable::MessageType1 Msg2001;  // "Creating local Orvane policy"
extern const msgtable::MessageType1 Msg2002;  // "Creating Orvane capabilities"
extern const msgtable::MessageType1 Msg2003;  // "Setting up program"
extern const msgtable::MessageType1 Msg2004;  // "Adding environment arguments"
extern const msgtable::MessageType1 Msg2005;  // "Getting environment arguments"
extern const msgtable::MessageType1 Msg2006;  // "Creating local transaction lock policy"
extern const msgtable::MessageType1 Msg2007;  // "Creating object file table"
extern const msgtable::MessageType1 Msg2008;  // "Saving object file table"
extern const msgtable::MessageType1 Msg2009;  // "Registering object in object file table"
extern ORV_API const msgtable::MessageType2 Msg2010;  // "Getting %1 from object file table"
extern const msgtable::MessageType2 Msg2011;  // "Looking for %1 information in object file table"
extern const msgtable::MessageType2 Msg2012;  // "Opening corpus file table from object file table set in %1"
extern const msgtable::MessageType1 Msg2013;  // "Reopening corpus file table non-modifiable"
extern const msgtable::MessageType2 Msg2014;  // "Opening corpus file table for database %1"
extern ORV_API LocString Msg2015;                     // "<illegal object>"
extern LocString Msg2016;                     // "<unknown object>"

// Registers the seventeen messages, in number order (done once at start-up).
void RegisterPolicyMessages();

}  // namespace orvane
