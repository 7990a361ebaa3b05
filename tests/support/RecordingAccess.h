// Tests reach the recording's record file through this one friend, to stand a
// file that fails (/dev/full) or a hand-made one in its place.
#pragma once
#include "records/Recording.h"

struct RecordingTestAccess {
    static plat::CFile& File(CRecording& r) { return r.m_recordFile; }
};
