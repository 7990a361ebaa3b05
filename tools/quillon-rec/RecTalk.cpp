#include "RecTalk.h"

#include <chrono>
#include <cstdio>

#include "RecOutput.h"
#include "instruments/ProfileFile.h"
#include "res/Strings.h"

namespace {

std::string Names(const ProfileSet& set) {
    std::string names;
    for (const auto& p : set.profiles) names += (names.empty() ? "'" : ", '") + p.name + "'";
    return names;
}

}  // namespace

std::optional<InstrumentProfile> ChooseRecProfile(const RecArgs& args, std::string& error) {
    InstrumentProfile p;
    p.name = "command line";
    if (args.device) {
        // The user's file is read only when a profile is asked for by name.
        const std::string path = UserProfilePath();
        const ProfileSet set = LoadProfiles(path);
        const InstrumentProfile* found = set.Find(*args.device);
        if (!found) {
            error = "no instrument profile '" + *args.device + "'; there are " + Names(set) + " (built in, and from " +
                    path + ")";
            if (!set.fileError.empty()) error += "; " + set.fileError;
            return std::nullopt;
        }
        if (!found->error.empty()) {
            error = "the instrument profile '" + found->name + "' cannot be used: " + found->error;
            return std::nullopt;
        }
        p = *found;
    }
    if (args.sends) p.setup = *args.sends;
    if (args.query) p.query = *args.query;
    if (args.intervalS) p.intervalS = *args.intervalS;
    if (args.timeoutS) p.timeoutS = *args.timeoutS;
    if (args.cmdEol) p.eol = *args.cmdEol;
    if (args.shortLines) p.shortReadings = *args.shortLines;
    if (args.ask) {
        // One command and its answer: nothing is asked again, nothing recorded.
        if (args.query || args.intervalS) {
            error = "--ask sends one command: it goes without --query and --interval";
            return std::nullopt;
        }
        if (args.reconnect || args.rotateDaily || args.rotateBytes || !args.mqttUrl.empty()) {
            error = "--ask records nothing: it goes without --reconnect, --rotate and --mqtt";
            return std::nullopt;
        }
        p.query = *args.ask;
    }
    if ((args.intervalS || args.timeoutS) && !p.Queried()) {
        error = "--interval and --timeout need a query (--query, or a --device profile with one)";
        return std::nullopt;
    }
    if (args.gpib && args.fromStdin) {
        error = "--gpib is for the port of a GPIB adapter, not standard input";
        return std::nullopt;
    }
    if (args.gpib && !p.Queried()) {
        error = "--gpib needs a query (--query, or a --device profile with one): an instrument on GPIB "
                "speaks only when it is read, so one that talks on its own cannot be recorded there";
        return std::nullopt;
    }
    if (args.fromStdin && !p.TalkOnly()) {
        error = "commands cannot be sent to standard input; name a serial port";
        return std::nullopt;
    }
    return p;
}

CRecTalk::CRecTalk(CAcquisition& acquisition, std::string label)
    : m_acquisition(acquisition), m_label(std::move(label)) {}

void CRecTalk::Say(const std::string& text) const { SayAs(m_label, text); }

void CRecTalk::PortOpened() {
    const InstrumentProfile& p = m_acquisition.Talk().Profile();
    // A talk-only instrument is never sent a byte and its line is left as it is.
    if (p.TalkOnly()) return;
    Tell(m_acquisition.PortOpened());
    std::string what = std::to_string(p.setup.size()) + " set-up command" + (p.setup.size() == 1 ? "" : "s") + " sent";
    if (p.Queried())
        what += "; asking " + p.query + " every " + SecondsText(p.intervalS) + " s (timeout " +
                SecondsText(p.timeoutS) + " s)";
    if (const auto address = m_acquisition.Link().GpibAddress()) {
        // The adapter's own words, as it gave them: clones answer differently.
        const std::string version = m_acquisition.Link().GpibAdapterVersion();
        what += " to GPIB address " + std::to_string(*address) + " through the adapter" +
                (m_acquisition.Link().SharesGpibAdapter() ? std::string(" it shares with other instruments") : "") +
                "; " +
                (version.empty() ? std::string("it gave no answer to ++ver (used all the same)")
                                 : "it says: " + version);
    }
    Say(what);
}

void CRecTalk::Tell(const CInstrumentTalk::Events& events) {
    if (events.sendFailed && !m_sendFailSaid) {
        m_sendFailSaid = true;
        Say("cannot send to the instrument: " + m_acquisition.Link().LastErrorText());
    }
    // Behind a shared adapter: the first time; the end says how often.
    if (events.fellBehind) {
        const CInstrumentTalk& talk = m_acquisition.Talk();
        char late[32];
        std::snprintf(late, sizeof late, "%.2f", talk.LastLatenessS());
        Say("falls behind its interval of " + SecondsText(talk.Profile().intervalS) + " s: a query went to GPIB address " +
            std::to_string(m_acquisition.Link().GpibAddress().value_or(0)) + " " + late +
            " s after its time, as it waited for the adapter's reads of the other instruments; it is asked as often "
            "as the adapter allows (the end says how many queries were late)");
    }
    // Once per run of unanswered queries, not once per query.
    if (events.unansweredRunStarted) {
        const CInstrumentTalk& talk = m_acquisition.Talk();
        const double every = talk.BackoffS();
        Say("no answer to " + talk.Profile().query + " within " + SecondsText(talk.Profile().timeoutS) +
            " s; recording goes on, counts the unanswered queries and asks less often while none comes (every " +
            SecondsText(every) + " s" + (every < 60 ? ", doubling up to a minute)" : ")"));
    }
}

void CRecTalk::Finish() {
    m_acquisition.StopTalking();
    if (const std::uint64_t stray = m_acquisition.Link().GpibStrayLines(); stray > 0)
        Say(std::to_string(stray) + (stray == 1 ? " line" : " lines") +
            " came from the GPIB adapter while nothing was read (an adapter reading on its own, or an "
            "instrument talking unasked): skipped, never taken as an answer");
    const CInstrumentTalk& talk = m_acquisition.Talk();
    if (talk.Behind() > 0)
        Say(std::to_string(talk.Behind()) + (talk.Behind() == 1 ? " query" : " queries") +
            " went to the instrument an interval or more after their time (the shared GPIB adapter was busy)");
    if (talk.Unanswered() == 0 && talk.Late() == 0) return;
    std::string what = res::text::QueriesUnanswered(talk.Unanswered());
    if (talk.Late() > 0) what += ", " + res::text::LateAnswers(talk.Late());
    Say(what);
}
