#pragma once
// An in-process messenger between the host and the application module, and
// named method channels on it. Messages are delivered on the receiver's
// event loop, never inside the sender's call.
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "common/channel_value.h"

namespace plumwick {

using BinaryReply = std::function<void(const QByteArray&)>;
using BinaryHandler = std::function<void(const QByteArray& message, BinaryReply reply)>;

class BinaryMessenger : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  // Sends a message on a channel; the reply, if asked for, comes later on this
  // object's thread. A channel without a handler replies with empty bytes.
  void send(const std::string& channel, const QByteArray& message, BinaryReply reply = {});
  void setHandler(const std::string& channel, BinaryHandler handler);
  // Joins two messengers as the ends of one link: what one sends reaches the
  // other's handlers, so both sides may handle the same channel name. An
  // unlinked messenger delivers to its own handlers.
  static void link(BinaryMessenger& a, BinaryMessenger& b);

 private:
  std::map<std::string, std::shared_ptr<BinaryHandler>> handlers;
  QPointer<BinaryMessenger> peer;
  bool linked = false;
};

// Completes one method call; the first answer wins, later ones are ignored.
// An unanswered call is answered "not implemented" when the last copy goes.
class MethodResult {
 public:
  explicit MethodResult(BinaryReply reply);
  void success(ChannelValue value = {}) const;
  void error(std::string code, std::string message, ChannelValue details = {}) const;
  void notImplemented() const;

 private:
  struct State;
  std::shared_ptr<State> state;
};

class MethodChannel {
 public:
  using Handler = std::function<void(const MethodCall& call, const MethodResult& result)>;
  using ReplyHandler = std::function<void(const MethodReply& reply)>;

  MethodChannel(BinaryMessenger* messenger, std::string name);
  const std::string& name() const { return channelName; }
  // An empty handler removes the current one.
  void setMethodCallHandler(Handler handler);
  void invokeMethod(const std::string& method, ChannelValue argument = {}, ReplyHandler reply = {});

 private:
  BinaryMessenger* messenger;
  std::string channelName;
};

}  // namespace plumwick
