// A reply the page is waiting for. Only the main thread touches it; router
// calls carry it to the worker and back without using it there.
#pragma once

#include <memory>
#include <string>

#include <webkit2/webkit2.h>

namespace zpos::desktop {

class PendingReply {
public:
    PendingReply(WebKitScriptMessageReply* reply, JSCContext* context);
    ~PendingReply();
    PendingReply(const PendingReply&) = delete;
    PendingReply& operator=(const PendingReply&) = delete;

    // Resolves the page's promise with the value of this JSON text.
    void send(const std::string& reply_json);

private:
    WebKitScriptMessageReply* reply_;
    JSCContext* context_;
};

using ReplyPtr = std::shared_ptr<PendingReply>;

// Sends the reply from the main loop; safe to call from any thread.
void send_on_main_thread(ReplyPtr reply, std::string reply_json);

}  // namespace zpos::desktop
