// A stand-in for the sound-file library that exports no "sf_strerror": it
// "opens" any file that exists, as one frame of mono audio at 48 kHz.
#include <sndfile.h>

#include <cstdio>

namespace {
int gHandle = 0;
}

extern "C" {

__attribute__((visibility("default"))) SNDFILE* sf_open(const char* path, int, SF_INFO* info)
{
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return nullptr;
    std::fclose(file);
    info->frames = 1;
    info->samplerate = 48000;
    info->channels = 1;
    return reinterpret_cast<SNDFILE*>(&gHandle);
}
__attribute__((visibility("default"))) int sf_close(SNDFILE*) { return 0; }
__attribute__((visibility("default"))) sf_count_t sf_readf_float(SNDFILE*, float*, sf_count_t) { return 0; }
__attribute__((visibility("default"))) sf_count_t sf_writef_float(SNDFILE*, const float*, sf_count_t) { return 0; }
__attribute__((visibility("default"))) void sf_write_sync(SNDFILE*) {}
__attribute__((visibility("default"))) sf_count_t sf_seek(SNDFILE*, sf_count_t, int) { return 0; }
}
