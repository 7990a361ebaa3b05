// One instrument of quillon-rec: its acquisition, what is said and printed
// of it, and the loop that drives it. Each instrument runs on a thread of its
// own, so a port that hangs up, a full disk or an instrument that does not
// answer keeps to its own recording while the others go on.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Publishing.h"
#include "RecCommandLine.h"
#include "RecOutput.h"
#include "RecTalk.h"
#include "Recorder.h"
#include "acquisition/Acquisition.h"
#include "acquisition/NotifyQueue.h"
#include "serial/GpibShare.h"

class CSessionWriter;

namespace plat {
class CStopSignals;
}

class CRecInstrument {
public:
    // `several`: more than one instrument is recorded (its name then goes in
    // front of its messages and printed readings, and names its files).
    CRecInstrument(const RecInstrumentArgs& in, const InstrumentProfile& profile, CRecOutput& out, bool several);

    // Before any port is opened: whether its publishing settings can work.
    bool Check(std::string& error);
    // Its instrument is on GPIB behind an adapter other instruments of this
    // recorder share (set before OpenPort).
    void ShareAdapter(std::shared_ptr<CGpibSharedAdapter> adapter) { m_sharedAdapter = std::move(adapter); }
    // Opens and sets up its port (nothing for standard input); false with
    // the reason. A network connection being made ends at once when `stop`
    // has a signal: `stopped` is set then.
    bool OpenPort(const plat::CStopSignals& stop, std::string& error, bool& stopped);
    // Makes its record file and starts publishing; false with the reason.
    bool Start(std::string& error);
    // A start that another instrument's failure ended: the port is closed
    // and the file, which holds nothing yet, removed.
    void Abandon();
    // Its files and state go to the session file, as instrument `index`.
    void SetSession(CSessionWriter* session, std::size_t index);

    // Records until its end: the port ended (without --reconnect), the input
    // ended, or a stop signal came. Then the recording is finished.
    void Run(const plat::CStopSignals& stop);
    // Whether every reading reached a record file that was kept.
    bool Saved() const { return m_saved; }
    const std::string& Name() const { return m_in.name; }
    const RecArgs& Args() const { return m_in.args; }
    const std::string& FilePath() const { return m_recorder.FilePath(); }

private:
    void RunSerial(const plat::CStopSignals& stop);
    void RunStdin(const plat::CStopSignals& stop);
    void Say(const std::string& text) const { SayAs(m_label, text); }
    // What a receive brought to the talk.
    void Take(const CAcquisition::Received& r) { m_talk.Tell(r.talk); }
    // The session file: the record files so far, and the state.
    void FilesChanged(const std::vector<std::string>& files);
    void State(const std::string& state);

    RecInstrumentArgs m_in;
    InstrumentProfile m_profile;
    std::string m_label;
    CAcquisition m_acq;
    CNotifyQueue m_notify;
    CRecorder m_recorder;
    CRecTalk m_talk;
    CRecPublishing m_publishing;
    std::shared_ptr<CGpibSharedAdapter> m_sharedAdapter;
    CSessionWriter* m_session = nullptr;
    std::size_t m_sessionIndex = 0;
    bool m_sessionFailSaid = false;
    bool m_saved = false;
};
