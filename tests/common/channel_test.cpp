#include <gtest/gtest.h>

#include "common/channel_value.h"
#include "common/method_channel.h"
#include "tests/support/test_support.h"

using namespace plumwick;

TEST(ChannelCodec, EveryKindOfValueRoundTrips) {
  const ChannelValue values[] = {
      {},
      true,
      false,
      std::int64_t{-1} << 40,
      0.1,
      "päth ✓",
      ChannelBytes{0, 1, 255},
      ChannelList{1, "a", ChannelList{}},
      ChannelMap{{"path", "/a.pdf"}, {"pages", ChannelList{ChannelMap{{"width", 793.7}}}}},
  };
  for (const auto& v : values) EXPECT_EQ(decodeValue(encodeValue(v)), v);
}

TEST(ChannelCodec, MalformedBytesFailCleanly) {
  const QByteArray bad[] = {QByteArray(),
                            QByteArray("\x07\x05"
                                       "ab",
                                       4),
                            QByteArray("\x03\x01", 2),
                            QByteArray("\x0c\xff\xff\xff\xff\x0f", 6),
                            QByteArray("\x63", 1),
                            QByteArray("\x00\x00", 2),
                            QByteArray(2000, '\x0c') + QByteArray(1, '\x00')};
  for (const auto& b : bad) EXPECT_THROW(decodeValue(b), std::runtime_error) << b.toHex().constData();
}

TEST(MethodChannel, RepliesSuccessErrorAndNotImplemented) {
  BinaryMessenger messenger;
  MethodChannel server(&messenger, "ch.orvo.plumwick/files");
  server.setMethodCallHandler([](const MethodCall& call, const MethodResult& result) {
    if (call.method == "echo")
      result.success(call.argument);
    else if (call.method == "fail")
      result.error("bad", "The file was not found.", ChannelMap{{"n", 1}});
    else if (call.method == "throw")
      throw std::runtime_error("boom");
    // anything else: unanswered, which is "not implemented"
  });
  MethodChannel client(&messenger, "ch.orvo.plumwick/files");
  std::vector<MethodReply> replies;
  for (const char* m : {"echo", "fail", "throw", "other"})
    client.invokeMethod(m, ChannelMap{{"path", "/x"}}, [&](const MethodReply& r) { replies.push_back(r); });
  ASSERT_TRUE(test::waitUntil([&] { return replies.size() == 4; }));
  EXPECT_EQ(replies[0].kind, MethodReply::Kind::Success);
  EXPECT_EQ(*replies[0].value.find("path"), ChannelValue("/x"));
  EXPECT_EQ(replies[1].kind, MethodReply::Kind::Error);
  EXPECT_EQ(replies[1].message, "The file was not found.");
  EXPECT_EQ(replies[2].kind, MethodReply::Kind::Error);
  EXPECT_EQ(replies[2].message, "boom");
  EXPECT_EQ(replies[3].kind, MethodReply::Kind::NotImplemented);
}

TEST(MethodChannel, CallWithoutHandlerIsNotImplementedAndDeliveryIsLater) {
  BinaryMessenger messenger;
  MethodChannel client(&messenger, "nobody");
  bool answered = false;
  client.invokeMethod("x", {}, [&](const MethodReply& r) {
    answered = true;
    EXPECT_EQ(r.kind, MethodReply::Kind::NotImplemented);
  });
  EXPECT_FALSE(answered);  // never inside the sender's call
  EXPECT_TRUE(test::waitUntil([&] { return answered; }));
}
