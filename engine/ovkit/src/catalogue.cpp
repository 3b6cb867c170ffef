#include "ovkit/catalogue.h"

#include <cstdlib>

#include "ovkit/msgreg.h"

namespace orvane {

constinit const msgtable::MessageType4 Msg1000(4, kEngineModule, 1000, "OSException: %1 [errno=%2] %3");
constinit const msgtable::MessageType5 Msg1001(4, kEngineModule, 1001, "FileException: %1 %2 [errno=%3] %4");
constinit const msgtable::MessageType3 Msg1002(4, kEngineModule, 1002, "FileException: %1 %2");
constinit const msgtable::MessageType6 Msg1003(4, kEngineModule, 1003, "PathException: Could not find %1 %2 in path %3: [errno=%4] %5");
constinit const msgtable::MessageType4 Msg1004(4, kEngineModule, 1004, "PathException: Could not find %1 %2 in path %3");
constinit const msgtable::MessageType2 Msg1005(4, kEngineModule, 1005, "Exception: Cannot acquire transaction lock %1");
constinit const msgtable::MessageType2 Msg1006(4, kEngineModule, 1006, "Exception: Cannot find transaction lock file %1");
constinit LocString Msg1007(kEngineModule, 1007, "file or directory");
constinit LocString Msg1008(kEngineModule, 1008, "file");
constinit LocString Msg1009(kEngineModule, 1009, "directory");
constinit const msgtable::MessageType1 Msg1010(1, kEngineModule, 1010, "Copying from mapping");
constinit const msgtable::MessageType1 Msg1011(1, kEngineModule, 1011, "Copying into mapping");
constinit const msgtable::MessageType1 Msg1012(1, kEngineModule, 1012, "Mapping a value");
constinit const msgtable::MessageType1 Msg1013(1, kEngineModule, 1013, "Removing a value from mapping");
constinit const msgtable::MessageType1 Msg1014(1, kEngineModule, 1014, "Getting a value from mapping");
constinit const msgtable::MessageType1 Msg1015(1, kEngineModule, 1015, "Finding a value in mapping");
constinit const msgtable::MessageType1 Msg1016(1, kEngineModule, 1016, "Finding ordinal of a value in mapping");
constinit const msgtable::MessageType1 Msg1017(1, kEngineModule, 1017, "Unmapping a value from mapping");
constinit const msgtable::MessageType2 Msg1018(1, kEngineModule, 1018, "Looking for absolute path %1");
constinit const msgtable::MessageType2 Msg1019(1, kEngineModule, 1019, "Looking for relative path %1");
constinit const msgtable::MessageType2 Msg1020(1, kEngineModule, 1020, "Looking for path %1");
constinit const msgtable::MessageType2 Msg1021(1, kEngineModule, 1021, "Looking for file %1");
constinit const msgtable::MessageType2 Msg1022(1, kEngineModule, 1022, "Looking for file with base %1");
constinit const msgtable::MessageType3 Msg1023(1, kEngineModule, 1023, "Looking for file.extension %1.%2");
constinit const msgtable::MessageType2 Msg1024(1, kEngineModule, 1024, "Opening file %1");
constinit const msgtable::MessageType2 Msg1025(1, kEngineModule, 1025, "Copying from file %1");
constinit const msgtable::MessageType1 Msg1026(1, kEngineModule, 1026, "Reading a line");
constinit const msgtable::MessageType1 Msg1027(1, kEngineModule, 1027, "Generating temporary filename");
constinit const msgtable::MessageType1 Msg1028(1, kEngineModule, 1028, "Accessing a temporary file");
constinit const msgtable::MessageType2 Msg1029(1, kEngineModule, 1029, "Accessing file %1");
constinit const msgtable::MessageType3 Msg1030(1, kEngineModule, 1030, "Accessing file %1 with extension %2");
constinit const msgtable::MessageType1 Msg1031(1, kEngineModule, 1031, "Creating new temporary file");
constinit const msgtable::MessageType3 Msg1032(1, kEngineModule, 1032, "Creating new file %1 containing copy of %2");
constinit const msgtable::MessageType3 Msg1033(1, kEngineModule, 1033, "Creating new file %1 in path %2");
constinit const msgtable::MessageType2 Msg1034(1, kEngineModule, 1034, "Saving temporary file %1");
constinit const msgtable::MessageType2 Msg1035(1, kEngineModule, 1035, "No need to save temporary file %1");
constinit const msgtable::MessageType1 Msg1036(1, kEngineModule, 1036, "Getting temporary file");
constinit const msgtable::MessageType1 Msg1037(1, kEngineModule, 1037, "Releasing temporary file");
constinit const msgtable::MessageType1 Msg1038(1, kEngineModule, 1038, "Reading from file table");
constinit const msgtable::MessageType2 Msg1039(1, kEngineModule, 1039, "Opening file %1 from file table");
constinit const msgtable::MessageType2 Msg1040(1, kEngineModule, 1040, "Extracting text from file %1");
constinit const msgtable::MessageType2 Msg1041(1, kEngineModule, 1041, "Parsing the filename %1");
constinit const msgtable::MessageType1 Msg1042(1, kEngineModule, 1042, "Setting filename buffer name");
constinit const msgtable::MessageType1 Msg1043(1, kEngineModule, 1043, "Setting filename buffer extension");
constinit const msgtable::MessageType1 Msg1044(1, kEngineModule, 1044, "Initializing path log");
constinit const msgtable::MessageType1 Msg1045(1, kEngineModule, 1045, "Adding directory to path log");
constinit const msgtable::MessageType1 Msg1046(1, kEngineModule, 1046, "Resolving path name");
constinit const msgtable::MessageType1 Msg1047(1, kEngineModule, 1047, "Acquiring lock for a transaction");
constinit const msgtable::MessageType1 Msg1048(1, kEngineModule, 1048, "Opening lock file");
constinit const msgtable::MessageType1 Msg1049(1, kEngineModule, 1049, "Cleaning up lock file");
constinit const msgtable::MessageType1 Msg1050(1, kEngineModule, 1050, "Building file name for a transaction");
constinit const msgtable::MessageType1 Msg1051(1, kEngineModule, 1051, "Performing the transaction");
constinit const msgtable::MessageType1 Msg1052(1, kEngineModule, 1052, "Recovering the transaction");
constinit const msgtable::MessageType1 Msg1053(1, kEngineModule, 1053, "Committing the transaction");
constinit const msgtable::MessageType1 Msg1054(1, kEngineModule, 1054, "Opening commit file");
constinit const msgtable::MessageType1 Msg1055(1, kEngineModule, 1055, "Writing to commit file");
constinit const msgtable::MessageType1 Msg1056(1, kEngineModule, 1056, "Creating new commit file");
constinit const msgtable::MessageType1 Msg1057(1, kEngineModule, 1057, "Creating transaction log file");
constinit const msgtable::MessageType1 Msg1058(1, kEngineModule, 1058, "Creating new transaction log");
constinit const msgtable::MessageType1 Msg1059(1, kEngineModule, 1059, "Saving transaction log");
constinit const msgtable::MessageType1 Msg1060(1, kEngineModule, 1060, "Iterating in sorted order");
constinit const msgtable::MessageType1 Msg1061(1, kEngineModule, 1061, "Iterating in reverse order");
constinit const msgtable::MessageType1 Msg1062(1, kEngineModule, 1062, "Iterating in forward order");
constinit const msgtable::MessageType1 Msg1063(1, kEngineModule, 1063, "Creating BTreeMap");
constinit const msgtable::MessageType1 Msg1064(1, kEngineModule, 1064, "Creating BTreeMap form backing file");
constinit const msgtable::MessageType1 Msg1065(1, kEngineModule, 1065, "Creating BTreeMap from backing storage");
constinit const msgtable::MessageType1 Msg1066(1, kEngineModule, 1066, "Creating BTreeMap from backing file with new cache");
constinit const msgtable::MessageType1 Msg1067(1, kEngineModule, 1067, "Initializing BTreeMap");
constinit const msgtable::MessageType1 Msg1068(1, kEngineModule, 1068, "Reading BTreeMap");
constinit const msgtable::MessageType1 Msg1069(1, kEngineModule, 1069, "Saving BTreeMap");
constinit const msgtable::MessageType2 Msg1070(1, kEngineModule, 1070, "Creating backing storage in file %1");
constinit const msgtable::MessageType2 Msg1071(1, kEngineModule, 1071, "Loading backing storage from file %1");
constinit const msgtable::MessageType1 Msg1072(1, kEngineModule, 1072, "Saving backing storage");
constinit const msgtable::MessageType1 Msg1073(1, kEngineModule, 1073, "Retrieving page");
constinit const msgtable::MessageType1 Msg1074(1, kEngineModule, 1074, "Storing page");
constinit const msgtable::MessageType1 Msg1075(1, kEngineModule, 1075, "Retrieving characters");
constinit const msgtable::MessageType3 Msg1076(1, kEngineModule, 1076, "Error while %1 from file %2");
constinit const msgtable::MessageType1 Msg1077(1, kEngineModule, 1077, "Storing characters");
constinit const msgtable::MessageType1 Msg1078(1, kEngineModule, 1078, "Retrieving integer");
constinit const msgtable::MessageType1 Msg1079(1, kEngineModule, 1079, "Storing integer");
constinit const msgtable::MessageType1 Msg1080(1, kEngineModule, 1080, "Retrieving integer sequence");
constinit const msgtable::MessageType1 Msg1081(1, kEngineModule, 1081, "Storing integer sequence");
constinit LocString Msg1082(kEngineModule, 1082, "reading version header information");
constinit const msgtable::MessageType1 Msg1083(1, kEngineModule, 1083, "Checking current version number");
constinit const msgtable::MessageType1 Msg1084(1, kEngineModule, 1084, "Setting program name");
constinit const msgtable::MessageType2 Msg1085(1, kEngineModule, 1085, "Adding %1 argument to environment");
constinit const msgtable::MessageType1 Msg1086(1, kEngineModule, 1086, "Parsing command line");
constinit const msgtable::MessageType2 Msg1087(1, kEngineModule, 1087, "Getting %1 argument value from environment");
constinit const msgtable::MessageType2 Msg1088(1, kEngineModule, 1088, "Reading preferences file %1");
constinit const msgtable::MessageType1 Msg1089(1, kEngineModule, 1089, "Dumping environment to stream");
constinit const msgtable::MessageType1 Msg1090(1, kEngineModule, 1090, "Store previous buffer and swap with next one");
constinit const msgtable::MessageType1 Msg1091(1, kEngineModule, 1091, "Attempting to load RLE into memory");
constinit const msgtable::MessageType1 Msg1092(1, kEngineModule, 1092, "Attempting to store RLE to disk");
constinit const msgtable::MessageType1 Msg1093(1, kEngineModule, 1093, "Building a page for new range");

void RegisterCatalogueMessages() {
  const msgtable::MessageFragment* const entries[] = {
      &Msg1000, &Msg1001, &Msg1002, &Msg1003, &Msg1004, &Msg1005,
      &Msg1006, &Msg1007, &Msg1008, &Msg1009, &Msg1010, &Msg1011,
      &Msg1012, &Msg1013, &Msg1014, &Msg1015, &Msg1016, &Msg1017,
      &Msg1018, &Msg1019, &Msg1020, &Msg1021, &Msg1022, &Msg1023,
      &Msg1024, &Msg1025, &Msg1026, &Msg1027, &Msg1028, &Msg1029,
      &Msg1030, &Msg1031, &Msg1032, &Msg1033, &Msg1034, &Msg1035,
      &Msg1036, &Msg1037, &Msg1038, &Msg1039, &Msg1040, &Msg1041,
      &Msg1042, &Msg1043, &Msg1044, &Msg1045, &Msg1046, &Msg1047,
      &Msg1048, &Msg1049, &Msg1050, &Msg1051, &Msg1052, &Msg1053,
      &Msg1054, &Msg1055, &Msg1056, &Msg1057, &Msg1058, &Msg1059,
      &Msg1060, &Msg1061, &Msg1062, &Msg1063, &Msg1064, &Msg1065,
      &Msg1066, &Msg1067, &Msg1068, &Msg1069, &Msg1070, &Msg1071,
      &Msg1072, &Msg1073, &Msg1074, &Msg1075, &Msg1076, &Msg1077,
      &Msg1078, &Msg1079, &Msg1080, &Msg1081, &Msg1082, &Msg1083,
      &Msg1084, &Msg1085, &Msg1086, &Msg1087, &Msg1088, &Msg1089,
      &Msg1090, &Msg1091, &Msg1092, &Msg1093,
  };
  RegisterMessages(entries);
}

namespace {

int SetUpCatalogue() {
  FreeTextsAtExit({&Msg1007, &Msg1008, &Msg1009, &Msg1082});
  RegisterCatalogueMessages();
  return 1;
}

const int kCatalogueReady = SetUpCatalogue();

}  // namespace

}  // namespace orvane
