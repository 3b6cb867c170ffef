/*
 * Defines the policy layer's messages and hands them to the message registry at start-up. The
 * message objects are constinit, so they are complete before dynamic initialisation begins, and
 * code running that early may already use them. The initialiser of the constant at the end then
 * arranges for the texts of the two role names to be freed at exit and registers the whole list.
 */
#include "ovpol/catalogue.h"

#include <cstdlib>

#include "ovkit/msgreg.h"

namespace orvane {

constinit const msgtable::MessageType1 Msg2000(1, kEngineModule, 2000, "Creating Orvane policy");
constinit const msgtable::MessageType1 Msg2001(1, kEngineModule, 2001, "Creating local Orvane policy");
constinit const msgtable::MessageType1 Msg2002(1, kEngineModule, 2002, "Creating Orvane capabilities");
constinit const msgtable::MessageType1 Msg2003(1, kEngineModule, 2003, "Setting up program");
constinit const msgtable::MessageType1 Msg2004(1, kEngineModule, 2004, "Adding environment arguments");
constinit const msgtable::MessageType1 Msg2005(1, kEngineModule, 2005, "Getting environment arguments");
constinit const msgtable::MessageType1 Msg2006(1, kEngineModule, 2006, "Creating local transaction lock policy");
constinit const msgtable::MessageType1 Msg2007(1, kEngineModule, 2007, "Creating object file table");
constinit const msgtable::MessageType1 Msg2008(1, kEngineModule, 2008, "Saving object file table");
constinit const msgtable::MessageType1 Msg2009(1, kEngineModule, 2009, "Registering object in object file table");
// Texts that contain %1 take the second message type; fixed texts take the first.
constinit const msgtable::MessageType2 Msg2010(1, kEngineModule, 2010, "Getting %1 from object file table");
constinit const msgtable::MessageType2 Msg2011(1, kEngineModule, 2011, "Looking for %1 information in object file table");
constinit const msgtable::MessageType2 Msg2012(1, kEngineModule, 2012,
                                               "Opening corpus file table from object file table set in %1");
constinit const msgtable::MessageType1 Msg2013(1, kEngineModule, 2013, "Reopening corpus file table non-modifiable");
constinit const msgtable::MessageType2 Msg2014(1, kEngineModule, 2014, "Opening corpus file table for database %1");
// Unlike the messages above, these two are not const; their addresses go to FreeTextsAtExit at
// start-up.
constinit LocString Msg2015(kEngineModule, 2015, "<illegal object>");
constinit LocString Msg2016(kEngineModule, 2016, "<unknown object>");

void RegisterPolicyMessages() {
  // Defining a message does not register it: a new one also needs an entry here, in number order.
  const msgtable::MessageFragment* const entries[] = {
      &Msg2000, &Msg2001, &Msg2002, &Msg2003, &Msg2004, &Msg2005, &Msg2006, &Msg2007, &Msg2008,
      &Msg2009, &Msg2010, &Msg2011, &Msg2012, &Msg2013, &Msg2014, &Msg2015, &Msg2016,
  };
  RegisterMessages(entries);
}

namespace {

int SetUpCatalogue() {
  FreeTextsAtExit({&Msg2015, &Msg2016});
  RegisterPolicyMessages();
  return 1;
}

const int kCatalogueReady = SetUpCatalogue();

}  // namespace

}  // namespace orvane
