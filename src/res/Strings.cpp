#include "res/Strings.h"

#include <cstdlib>
#include <string_view>

#include "res/Resource.h"

namespace res {

std::string LoadString(int id) {
    switch (id) {
        case IDS_ABOUTBOX: return "&About Quillon...";
        case IDS_CONNECT: return "Connect";
        case IDS_DISCONNECT: return "Disconnect";
        case IDS_CAPTION: return "Quillon Ver0.3";
        default: return {};
    }
}

namespace text {

bool ChineseMessages() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) return std::string_view(value).starts_with("zh");
    }
    return false;
}

std::string Readable(Bilingual text) {
    if (ChineseMessages()) return text.chinese;
    return std::string(text.chinese) + "\n" + text.english;
}

std::string ReadableCaption(Bilingual caption) {
    if (ChineseMessages()) return caption.chinese;
    return std::string(caption.chinese) + " " + caption.english;
}

std::string CannotWrite(const std::string& path, const std::string& reason) {
    return " Cannot write \" " + path + " \": " + reason + " ";
}

std::string ExportedPart(std::int64_t exported, std::int64_t held, std::int64_t capacity) {
    return " Exported " + std::to_string(exported) + " of " + std::to_string(held) + " readings: the chart keeps the first " +
           std::to_string(capacity) + " readings only. The record file holds them all. ";
}

std::string TooManyInstruments(std::size_t max) {
    return "The window records " + std::to_string(max) + " instruments at most: remove one before adding another.";
}

std::string RemoveRecordingInstrument(const std::string& file) {
    return "This instrument is recording" + (file.empty() ? std::string() : " to \"" + file + "\"") +
           ". Stop its recording and remove it? Its record file is kept.";
}

std::string PortUsedByInstrument(const std::string& port, const std::string& other) {
    return port + " is recorded already, by " + other + ": one port carries one instrument.";
}

std::string NameTaken(const std::string& name) {
    return "Another instrument is named \"" + name + "\" already: its files and topics would mix with this one's.";
}

std::string GpibAddressTaken(unsigned address, const std::string& port, const std::string& other) {
    return "GPIB address " + std::to_string(address) + " on the adapter on " + port + " is " + other +
           "'s: each instrument behind one adapter needs an address of its own.";
}

std::string SavedToFiles(const std::vector<std::string>& paths) {
    std::string text = " Datas have been saved to files:";
    for (const std::string& p : paths) text += "\n\"" + p + "\"";
    return text;
}

std::string SavedTo(const std::string& path) { return " Datas have been saved to file \" " + path + " \""; }

std::string SavingCaption(const std::string& fileName) {
    return LoadString(IDS_CAPTION) + "  - Datas being saved to file " + fileName;
}

std::string OpenedCaption(const std::string& fileName) { return LoadString(IDS_CAPTION) + " - " + fileName; }

std::string PortCannotOpen(const std::string& where, const std::string& reason) {
    return "  " + where + " cannot be opened: " + (reason.empty() ? "The port cannot be used." : reason) + "  ";
}

std::string GpibStrayLines(std::uint64_t lines) {
    return std::to_string(lines) + (lines == 1 ? " line" : " lines") +
           " from the GPIB adapter while nothing was read, skipped";
}

std::string GpibNeedsQuery(unsigned address, const std::string& device) {
    return "  The instrument at GPIB address " + std::to_string(address) + " must be asked for its readings: \"" +
           device +
           "\" only listens to what the instrument sends on its own, and on GPIB an instrument speaks only when it "
           "is read. Choose a Device with a query, or clear Options > GPIB address.  ";
}

std::string NetworkPortWrong(const std::string& typed, const std::string& why) {
    return std::string(kNoPortChosen) + "\n\"" + typed + "\" is no network port: " + why +
           ". Type tcp://HOST[:PORT], as tcp://192.168.1.20:5025 (a LAN instrument's SCPI port is 5025 when none is given).";
}

std::string PortNotFound(const std::string& typed, unsigned number, const std::string& device) {
    std::string why;
    if (number == 0)
        why = typed.empty() ? "No port is chosen" : "\"" + typed + "\" names no port";
    else if (device.empty())
        why = "COM" + std::to_string(number) + " has no device assigned";
    else
        why = "COM" + std::to_string(number) + " is not present: nothing answers at " + device;
    return std::string(kNoPortChosen) + "\n" + why + ". Pick a port in the PC list or type its name (COM1 to COM10).";
}

std::string PortGone(const std::string& portLabel, const std::string& filePath) {
    return std::string(kPortGone) + "\n" + portLabel +
           " went away while recording (unplugged, or the line hung up). " +
           (filePath.empty() ? std::string("No record file was open.")
                             : "The record file " + filePath + " is kept with every line received.");
}

std::string FileCreateFailed(const std::string& path, const std::string& reason) {
    return std::string(kFileCreateWrong) + "\n" + path + ": " + reason;
}

std::string SessionFileRefused(const std::string& path, const std::string& reason) {
    return std::string(kFailToOpen) + "\n" + path + ": " + reason;
}

std::string SessionFilesUnread(const std::vector<std::string>& lines) {
    std::string text = lines.size() == 1 ? "A record file of the session could not be read; the others are shown:"
                                         : "Record files of the session could not be read; the others are shown:";
    for (const std::string& line : lines) text += "\n" + line;
    return text;
}

std::string SessionCaption(const std::string& sessionFileName) {
    return LoadString(IDS_CAPTION) + " - " + sessionFileName + " (all instruments)";
}

std::string FailToOpen(const std::string& path, const std::string& reason) {
    return std::string(kFailToOpen) + "\n" + path + ": " + reason;
}

std::string InstanceLockHeld(const std::string& lockPath, const std::string& detail) {
    return "  Quillon cannot start: another process holds its single-instance lock  \n" + lockPath +
           "\nand it does not answer as Quillon (" + detail +
           ").\nEnd that process (or another Quillon that does not answer), then start Quillon again.";
}

std::string HandOverRefused(const std::string& path) {
    return std::string(kFailToOpen) + "\n" + path + ": the running Quillon takes only file names without control characters.";
}

std::string LinesSkipped(unsigned long long count) {
    return std::string("  ") + std::to_string(count) + (count == 1 ? " line was" : " lines were") +
           " not a record (time, milliseconds and a value) and " + (count == 1 ? "was" : "were") + " skipped.  ";
}

std::string ProfileRefused(const std::string& name, const std::string& why) {
    return "  The instrument profile \"" + name + "\" cannot be used, and nothing is sent: " + why + ".  ";
}

std::string QueriesUnanswered(unsigned long long count) {
    return std::to_string(count) + (count == 1 ? " query" : " queries") + " unanswered";
}

std::string LateAnswers(unsigned long long count) {
    return std::to_string(count) + (count == 1 ? " answer" : " answers") + " came late";
}

std::string AskingLessOften(const std::string& seconds) {
    return "asking every " + seconds + " s until it answers";
}

std::string ShortLinesSkipped(unsigned long long count) {
    return std::to_string(count) + (count == 1 ? " line" : " lines") +
           " of one or two characters skipped as stray bytes";
}

std::string RecordFileFailed(const std::string& path, const std::string& reason) {
    return "  Record file write wrong: " + path + ": " + reason +
           ". The file is closed and kept on disk. Recording goes on in the chart, and a new record file is tried every "
           "5 seconds.  ";
}

std::string RecordFileMoved(const std::string& lostPath, const std::string& newPath) {
    return "  Record file " + lostPath + " was removed while recording. Its datas are saved to file " + newPath +
           " and recording goes on there.  ";
}

std::string RecordFileLost(const std::string& lostPath, const std::string& reason) {
    return "  Record file " + lostPath + " was removed while recording, and no new file could be made: " + reason +
           ". Its datas are lost. Recording goes on in the chart, and a new record file is tried every 5 seconds.  ";
}

std::string RecordFileResumed(const std::string& newPath, const std::string& gap) {
    return "  Datas are saved to file " + newPath + " again. " + gap + ".  ";
}

std::string RecordFileNamed(const std::string& why) { return "  " + why + ".  "; }

std::string OpenedWhileRecording(const std::string& opened, const std::string& recordFile) {
    return "  The chart shows " + opened + ". The recording goes on into " + recordFile +
           " without being shown; Clear All shows its readings again from then on.  ";
}

std::string OpenedWhileRecordingCaption(const std::string& openedName, const std::string& recordName) {
    return LoadString(IDS_CAPTION) + " - " + openedName + " (recording goes on to " + recordName + ")";
}

std::string BufferFullDetail(unsigned limit) {
    return std::string(kBufferFull) + " (more than " + std::to_string(limit) +
           " bytes without a line end were discarded)";
}

}  // namespace text
}  // namespace res
