// Weak definitions of objects that other sources of this library define: the engine message
// catalogue's messages used by the file layer, the string scrambler and the current
// transaction log. The linker takes those sources' own definitions when they are present, so
// this file only keeps the library whole until then.
#include "ovkit/catalogue.h"
#include "ovkit/scanhelp.h"
#include "ovkit/xactlog.h"

#define ORV_INTERIM __attribute__((weak)) constinit

namespace orvane {

extern ORV_INTERIM const msgtable::MessageType4 Msg1000(4, kEngineModule, 1000, "OSException: %1 [errno=%2] %3");
extern ORV_INTERIM const msgtable::MessageType5 Msg1001(4, kEngineModule, 1001, "FileException: %1 %2 [errno=%3] %4");
extern ORV_INTERIM const msgtable::MessageType3 Msg1002(4, kEngineModule, 1002, "FileException: %1 %2");
extern ORV_INTERIM const msgtable::MessageType6 Msg1003(4, kEngineModule, 1003, "PathException: Could not find %1 %2 in path %3: [errno=%4] %5");
extern ORV_INTERIM const msgtable::MessageType4 Msg1004(4, kEngineModule, 1004, "PathException: Could not find %1 %2 in path %3");
ORV_INTERIM LocString Msg1007(kEngineModule, 1007, "file or directory");
ORV_INTERIM LocString Msg1008(kEngineModule, 1008, "file");
ORV_INTERIM LocString Msg1009(kEngineModule, 1009, "directory");
extern ORV_INTERIM const msgtable::MessageType2 Msg1018(0, kEngineModule, 1018, "Looking for absolute path %1");
extern ORV_INTERIM const msgtable::MessageType2 Msg1019(0, kEngineModule, 1019, "Looking for relative path %1");
extern ORV_INTERIM const msgtable::MessageType2 Msg1020(0, kEngineModule, 1020, "Looking for path %1");
extern ORV_INTERIM const msgtable::MessageType2 Msg1021(0, kEngineModule, 1021, "Looking for file %1");
extern ORV_INTERIM const msgtable::MessageType2 Msg1022(0, kEngineModule, 1022, "Looking for file with base %1");
extern ORV_INTERIM const msgtable::MessageType3 Msg1023(0, kEngineModule, 1023, "Looking for file.extension %1.%2");
extern ORV_INTERIM const msgtable::MessageType2 Msg1024(0, kEngineModule, 1024, "Opening file %1");
extern ORV_INTERIM const msgtable::MessageType1 Msg1027(0, kEngineModule, 1027, "Generating temporary filename");
extern ORV_INTERIM const msgtable::MessageType1 Msg1028(0, kEngineModule, 1028, "Accessing a temporary file");
extern ORV_INTERIM const msgtable::MessageType2 Msg1029(0, kEngineModule, 1029, "Accessing file %1");
extern ORV_INTERIM const msgtable::MessageType3 Msg1030(0, kEngineModule, 1030, "Accessing file %1 with extension %2");
extern ORV_INTERIM const msgtable::MessageType1 Msg1031(0, kEngineModule, 1031, "Creating new temporary file");
extern ORV_INTERIM const msgtable::MessageType3 Msg1033(0, kEngineModule, 1033, "Creating new file %1 in path %2");
extern ORV_INTERIM const msgtable::MessageType2 Msg1034(0, kEngineModule, 1034, "Saving temporary file %1");
extern ORV_INTERIM const msgtable::MessageType2 Msg1035(0, kEngineModule, 1035, "No need to save temporary file %1");
extern ORV_INTERIM const msgtable::MessageType2 Msg1041(0, kEngineModule, 1041, "Parsing the filename %1");
extern ORV_INTERIM const msgtable::MessageType1 Msg1042(0, kEngineModule, 1042, "Setting filename buffer name");
extern ORV_INTERIM const msgtable::MessageType1 Msg1043(0, kEngineModule, 1043, "Setting filename buffer extension");
extern ORV_INTERIM const msgtable::MessageType1 Msg1044(0, kEngineModule, 1044, "Initializing path log");
extern ORV_INTERIM const msgtable::MessageType2 Msg1070(0, kEngineModule, 1070, "Creating backing storage in file %1");
extern ORV_INTERIM const msgtable::MessageType2 Msg1071(0, kEngineModule, 1071, "Loading backing storage from file %1");
extern ORV_INTERIM const msgtable::MessageType1 Msg1072(0, kEngineModule, 1072, "Saving backing storage");
extern ORV_INTERIM const msgtable::MessageType1 Msg1073(0, kEngineModule, 1073, "Retrieving page");
extern ORV_INTERIM const msgtable::MessageType1 Msg1074(0, kEngineModule, 1074, "Storing page");
extern ORV_INTERIM const msgtable::MessageType1 Msg1075(0, kEngineModule, 1075, "Retrieving characters");
extern ORV_INTERIM const msgtable::MessageType3 Msg1076(0, kEngineModule, 1076, "Error while %1 from file %2");
extern ORV_INTERIM const msgtable::MessageType1 Msg1077(0, kEngineModule, 1077, "Storing characters");
extern ORV_INTERIM const msgtable::MessageType1 Msg1078(0, kEngineModule, 1078, "Retrieving integer");
extern ORV_INTERIM const msgtable::MessageType1 Msg1079(0, kEngineModule, 1079, "Storing integer");
extern ORV_INTERIM const msgtable::MessageType1 Msg1080(0, kEngineModule, 1080, "Retrieving integer sequence");
extern ORV_INTERIM const msgtable::MessageType1 Msg1081(0, kEngineModule, 1081, "Storing integer sequence");
ORV_INTERIM LocString Msg1082(kEngineModule, 1082, "reading version header information");
extern ORV_INTERIM const msgtable::MessageType1 Msg1083(0, kEngineModule, 1083, "Checking current version number");

__attribute__((weak)) TransactionLog* TransactionLog::current = nullptr;

__attribute__((weak)) StringScrambler::StringScrambler(const CreationStamp& stamp) {
  const uint32_t words[4] = {stamp.w0, stamp.w1, stamp.w2, stamp.w3};
  for (int i = 0; i < 4; ++i) {
    uint32_t k = words[i] ^ 0x5A17C3E9u;
    key[4 * i] = static_cast<unsigned char>(k >> 24);
    key[4 * i + 1] = static_cast<unsigned char>(k >> 16);
    key[4 * i + 2] = static_cast<unsigned char>(k >> 8);
    key[4 * i + 3] = static_cast<unsigned char>(k);
  }
}

}  // namespace orvane
