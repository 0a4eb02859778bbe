/*
 * Keeps WebKit's reply and its script context referenced so that an answer can be sent long after
 * the message handler has returned. Answers made on another thread are queued by
 * send_on_main_thread and reach send through deliver.
 */
#include "reply.h"

namespace zpos::desktop {

PendingReply::PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
    : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}

PendingReply::~PendingReply() {
    webkit_script_message_reply_unref(reply_);
    g_object_unref(context_);
}

void PendingReply::send(const std::string& reply_json) {
    JSCValue* value = jsc_value_new_from_json(context_, reply_json.c_str());
    if (value && !jsc_context_get_exception(context_)) {
        webkit_script_message_reply_return_value(reply_, value);
    } else {
        // Text that is not valid JSON leaves an exception in the shared context; uncleared, it
        // would make later good replies fail the test above.
        jsc_context_clear_exception(context_);
        webkit_script_message_reply_return_error_message(reply_, "the program's answer could not be read");
    }
    if (value) g_object_unref(value);
}

namespace {

struct Delivery {
    ReplyPtr reply;
    std::string text;
};

gboolean deliver(gpointer data) {
    auto* delivery = static_cast<Delivery*>(data);
    delivery->reply->send(delivery->text);
    return G_SOURCE_REMOVE;
}

void free_delivery(gpointer data) { delete static_cast<Delivery*>(data); }

}  // namespace

void send_on_main_thread(ReplyPtr reply, std::string reply_json) {
    // GLib calls free_delivery when the source goes, so deliver must not delete the data itself.
    g_idle_add_full(G_PRIORITY_DEFAULT, deliver, new Delivery{std::move(reply), std::move(reply_json)}, free_delivery);
}

}  // namespace zpos::desktop
