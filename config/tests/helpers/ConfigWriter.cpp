// A second writer of config.ini for the tests, as a process of its own:
//
//   config_test_writer PATH PREFIX COUNT
//
// writes the keys PREFIX0 .. PREFIX<COUNT-1> of section "General" (value:
// the key's number) one at a time, each a whole read-modify-write of the
// file. Exits 0 when every write reported success, else 1; 2 on bad
// arguments.
#include "config/ConfigFile.h"
#include "testsupport/RecordingLogger.h"

#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    // The records stay in memory: no log file beside the test.
    testsupport::ScopedRecordingLogger log;
    const std::string path = argv[1];
    const std::string prefix = argv[2];
    const int count = std::atoi(argv[3]);
    bool all = true;
    for (int i = 0; i < count; ++i) {
        all = ConfigFile::WriteValue("General", prefix + std::to_string(i), std::to_string(i), path) && all;
    }
    return all ? 0 : 1;
}
