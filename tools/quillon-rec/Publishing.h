// quillon-rec's publishing to an MQTT broker: checked before the port opens,
// started once the record file exists, summed up at the end.
#pragma once
#include <memory>
#include <string>

#include "RecArgs.h"
#include "publish/Publisher.h"

class CRecPublishing {
public:
    // The settings of the command line; false with the reason when they
    // cannot work (exit status 2 before the port is opened).
    bool Check(const RecArgs& args, std::string& error);
    // Starts publishing the recording to `recordFile`; false when no
    // publisher could be started (said on standard error).
    bool Start(const RecArgs& args, const std::string& recordFile);
    // The publisher readings are handed to, or none.
    CPublisher* Publisher() { return m_publisher.get(); }
    // "offline", the last readings given a few seconds, and the counts said.
    void Finish();

private:
    PublishSettings m_settings;
    std::unique_ptr<CPublisher> m_publisher;
};
