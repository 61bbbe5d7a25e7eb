/*
 * Carries method calls between messengers as bytes. invokeMethod encodes a call and send queues it
 * on the receiver's event loop; there the function installed by setMethodCallHandler decodes it
 * and hands the handler a MethodResult to answer with. The answer is encoded and queued back on
 * the sender's loop, where the reply handler gets it decoded.
 */
#include "common/method_channel.h"

#include <QMetaObject>
#include <QPointer>

namespace plumwick {

void BinaryMessenger::send(const std::string& channel, const QByteArray& message, BinaryReply reply) {
  if (linked && !peer) return;  // the other end is gone
  // Either messenger may be destroyed while a message is queued; these pointers then turn null and
  // the delivery or the reply is dropped.
  QPointer<BinaryMessenger> self(this);
  QPointer<BinaryMessenger> target(linked ? peer.data() : this);
  QMetaObject::invokeMethod(
      target.data(),
      [self, target, channel, message, reply = std::move(reply)]() {
        if (!target) return;
        // Looked up on delivery, not on sending, so a handler set in between still gets the
        // message.
        const auto it = target->handlers.find(channel);
        BinaryReply answer = [self, reply](const QByteArray& bytes) {
          if (!reply || !self) return;
          QMetaObject::invokeMethod(
              self.data(), [reply, bytes]() { reply(bytes); }, Qt::QueuedConnection);
        };
        if (it == target->handlers.end() || !it->second) {
          // Empty bytes, which decodeReply reads as not implemented.
          answer(QByteArray());
          return;
        }
        const auto handler = it->second;  // keep it alive while it runs
        (*handler)(message, answer);
      },
      Qt::QueuedConnection);
}

void BinaryMessenger::setHandler(const std::string& channel, BinaryHandler handler) {
  if (handler)
    handlers[channel] = std::make_shared<BinaryHandler>(std::move(handler));
  else
    handlers.erase(channel);
}

void BinaryMessenger::link(BinaryMessenger& a, BinaryMessenger& b) {
  a.peer = &b;
  b.peer = &a;
  a.linked = b.linked = true;
}

struct MethodResult::State {
  BinaryReply reply;
  bool done = false;
  void answer(const MethodReply& r) {
    if (done) return;
    // Set before replying, so an answer made from within reply is ignored too.
    done = true;
    if (reply) reply(encodeReply(r));
  }
  ~State() { answer(MethodReply::notImplemented()); }
};

MethodResult::MethodResult(BinaryReply reply) : state(std::make_shared<State>()) {
  state->reply = std::move(reply);
}
void MethodResult::success(ChannelValue value) const {
  state->answer(MethodReply::success(std::move(value)));
}
void MethodResult::error(std::string code, std::string message, ChannelValue details) const {
  state->answer(MethodReply::error(std::move(code), std::move(message), std::move(details)));
}
void MethodResult::notImplemented() const {
  state->answer(MethodReply::notImplemented());
}

MethodChannel::MethodChannel(BinaryMessenger* messenger, std::string name)
    : messenger(messenger), channelName(std::move(name)) {}

void MethodChannel::setMethodCallHandler(Handler handler) {
  if (!handler) {
    messenger->setHandler(channelName, {});
    return;
  }
  // Captures the handler but not this, so it stays registered after the MethodChannel is gone.
  messenger->setHandler(channelName, [handler = std::move(handler)](const QByteArray& message, BinaryReply reply) {
    MethodCall call;
    try {
      call = decodeCall(message);
    } catch (const std::exception& e) {
      if (reply) reply(encodeReply(MethodReply::error("bad-message", e.what())));
      return;
    }
    // reply is moved only after decoding, as the catch above still needs it.
    MethodResult result(std::move(reply));
    try {
      handler(call, result);
    } catch (const std::exception& e) {
      // Has no effect if the handler answered before it threw.
      result.error("error", e.what());
    }
  });
}

void MethodChannel::invokeMethod(const std::string& method, ChannelValue argument, ReplyHandler reply) {
  BinaryReply binary;
  if (reply) {
    binary = [reply = std::move(reply)](const QByteArray& bytes) {
      MethodReply decoded;
      try {
        decoded = decodeReply(bytes);
      } catch (const std::exception& e) {
        // Unreadable bytes still reach the caller, as an error with the code "bad-reply".
        decoded = MethodReply::error("bad-reply", e.what());
      }
      reply(decoded);
    };
  }
  messenger->send(channelName, encodeCall({method, std::move(argument)}), std::move(binary));
}

}  // namespace plumwick
