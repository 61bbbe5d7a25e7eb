/*
 * Checks that one program path has one running instance and that a later start hands its PDF to
 * it. The path runs from choosing the argument, through making it absolute and packing it as a
 * tagged, counted UTF-16 message, to the server, which parses it and signals a raise and a path.
 * Tables test the pure steps, and ServerTest sends over a real local socket in a temporary folder.
 * The server needs the test's event loop, so the blocking sender runs on another thread.
 */
#include "host/forwarding.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <QtEndian>
#include <cstring>
#include <string>

#include "host/single_instance.h"
#include "tests/support/test_support.h"

namespace plumwick::host {
namespace {

using namespace std::string_literals;

// Colons and backslashes both turn into slashes, which is why "C:\" becomes "c//". Only ASCII
// letters are lowered: "ÄPP" gives "Äpp" with its capital Ä kept.
TEST(SingleInstance, MutexNameFollowsThePathRule) {
  struct Case {
    QString path, name;
  } cases[] = {
      {"C:\\Apps\\X.exe", "Local\\ch.orvo.plumwick:c//apps/x.exe"},
      {"/opt/Plumwick/plumwick", "Local\\ch.orvo.plumwick:/opt/plumwick/plumwick"},
      {QString::fromUtf8("/home/Jürg/ÄPP"), QString::fromUtf8("Local\\ch.orvo.plumwick:/home/jürg/Äpp")},
  };
  for (const auto& c : cases) EXPECT_EQ(mutexName(c.path), c.name) << c.path.toStdString();
  EXPECT_EQ(mutexName("/A/b"), mutexName("/a/B"));
  EXPECT_EQ(instanceKey(mutexName("/A/b")), instanceKey(mutexName("/a/B")));
  EXPECT_NE(instanceKey(mutexName("/a/b")), instanceKey(mutexName("/a/c")));
  EXPECT_EQ(instanceKey("x").size(), 35);
}

TEST(SingleInstance, OneHolderPerPathUntilItGoes) {
  QTemporaryDir dir;
  // Held by pointer so that it can be destroyed in the middle of the test, which is what frees the
  // lock. The second path differs only in letter case and so competes for the same lock.
  auto first = std::make_unique<SingleInstance>("/opt/p/plumwick", dir.path());
  SingleInstance second("/opt/P/plumwick", dir.path());
  SingleInstance elsewhere("/srv/plumwick", dir.path());
  EXPECT_TRUE(first->acquire());
  // Asking again while holding the lock succeeds and does not count as a second instance.
  EXPECT_TRUE(first->acquire());
  EXPECT_FALSE(second.acquire());
  EXPECT_TRUE(elsewhere.acquire());
  // The instance that failed to get the lock still works out the same socket path, and so can
  // reach the holder.
  EXPECT_EQ(first->socketPath(), second.socketPath());
  first.reset();
  EXPECT_TRUE(second.acquire());
}

TEST(Forwarding, FirstPdfArgumentNeedsMoreThanFourUnits) {
  struct Case {
    QStringList arguments;
    QString pdf;
  } cases[] = {
      {{"notes.txt", "D:\\Scans\\Sheet.PDF"}, "D:\\Scans\\Sheet.PDF"},
      {{}, ""},
      {{".pdf"}, ""},
      {{"a.pdf"}, "a.pdf"},
      {{".PdF", "x.pDf", "y.pdf"}, "x.pDf"},
      {{"file.pdfx", "doc.pd"}, ""},
  };
  // ".PdF" has only four units and is passed over, but the search goes on and finds "x.pDf". The
  // argument comes back in its own spelling.
  for (const auto& c : cases) EXPECT_EQ(pdfToForward(c.arguments), c.pdf) << c.arguments.join(' ').toStdString();
}

TEST(Forwarding, SenderMakesRelativePathsAbsolute) {
  EXPECT_EQ(absoluteForForwarding("rel/../Sheet.pdf", "/home/u"), "/home/u/Sheet.pdf");
  EXPECT_EQ(absoluteForForwarding("/abs/Sheet.pdf", "/home/u"), "/abs/Sheet.pdf");
  // An empty path has to stay empty and not become the working folder, because an empty path is
  // the request to raise the window only.
  EXPECT_EQ(absoluteForForwarding("", "/home/u"), "");
}

TEST(Forwarding, PayloadHasTagCountAndNulTerminatedUtf16) {
  const QByteArray bytes = forwardPayload("C:\\a.pdf");
  // The header is 8 bytes of tag and 4 of count. The path has 8 units and a closing NUL, so 9
  // units or 18 bytes, and the count holds 18 as 0x12, lowest byte first.
  ASSERT_EQ(bytes.size(), 12 + 18);
  EXPECT_EQ(bytes.left(12), QByteArray("\x44\x50\x57\x50\0\0\0\0\x12\0\0\0", 12));
  EXPECT_EQ(bytes.mid(12, 4), QByteArray("C\0:\0", 4));
  EXPECT_EQ(bytes.right(2), QByteArray(2, '\0'));
  const auto parsed = parseForwardPayload(bytes);
  EXPECT_EQ(parsed.state, ParsedPayload::State::Complete);
  EXPECT_EQ(parsed.path, "C:\\a.pdf");
}

// Takes the count apart from the data, so a case can announce more or fewer bytes than it sends.
QByteArray message(const QByteArray& data, quint32 count, quint64 tag = forwardTag) {
  QByteArray out(12, '\0');
  qToLittleEndian<quint64>(tag, out.data());
  qToLittleEndian<quint32>(count, out.data() + 8);
  return out + data;
}

// Copies the units as they lie in memory, which matches the message format on a little-endian
// machine. NULs inside the text are kept, since the size comes from the string and not from a
// terminator.
QByteArray utf16(const std::u16string& s) {
  return QByteArray(reinterpret_cast<const char*>(s.data()), qsizetype(s.size() * 2));
}

TEST(Forwarding, ReceiverReadsLikeTheWindowMessage) {
  using S = ParsedPayload::State;
  // Counts are in bytes: "x.pdf" with its NUL is 6 units, so 12. With 13 the last byte is half a
  // unit and is dropped. Fewer bytes than counted is Incomplete, as more may follow, while too
  // many bytes or a count over the cap is Invalid at once.
  struct Case {
    const char* what;
    QByteArray bytes;
    S state;
    std::string path;
  } cases[] = {
      {"two NULs at the end", message(utf16(u"C:\\a.pdf\0\0"s), 20), S::Complete, "C:\\a.pdf"},
      {"NUL inside cuts", message(utf16(u"C:\\a\0b.pdf\0"s), 22), S::Complete, "C:\\a"},
      {"odd last byte ignored", message(utf16(u"x.pdf\0"s) + "z", 13), S::Complete, "x.pdf"},
      {"unpaired surrogate gives empty", message(utf16(u"a\xD800.pdf\0"s), 14), S::Complete, ""},
      {"non-ASCII to UTF-8", message(utf16(u"/ü.pdf\0"s), 14), S::Complete, "/\xC3\xBC.pdf"},
      {"wrong tag", message(utf16(u"x.pdf\0"s), 12, 0x1234), S::Invalid, ""},
      {"count over the cap", message({}, maxForwardBytes + 2), S::Invalid, ""},
      {"more bytes than counted", message(utf16(u"x.pdf\0"s), 4), S::Invalid, ""},
      {"header not yet complete", message({}, 12).left(10), S::Incomplete, ""},
      {"path not yet complete", message(utf16(u"x.p"s), 12), S::Incomplete, ""},
  };
  for (const auto& c : cases) {
    const auto parsed = parseForwardPayload(c.bytes);
    EXPECT_EQ(parsed.state, c.state) << c.what;
    EXPECT_EQ(parsed.path, c.path) << c.what;
  }
}

TEST(Forwarding, ToUtf8StopsAtNulAndAtTheUnitLimit) {
  // The length 5 is given so that the NUL becomes part of the string; without it the string would
  // end at "ab" before toUtf8 saw it.
  EXPECT_EQ(toUtf8(QString::fromUtf16(u"ab\0cd", 5)), "ab");
  EXPECT_EQ(toUtf8(QString(40000, 'x')).size(), 0x7FFFu);
  EXPECT_EQ(toUtf8(QString::fromUtf16(u"\xDC00")), "");
  EXPECT_EQ(toUtf8(QString::fromUtf16(u"\xD83D\xDE00")), "\xF0\x9F\x98\x80");
}

struct Received {
  int raises = 0;
  std::vector<std::string> paths;
};

class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    socket = QDir(dir.path()).filePath("pw.sock");
    ASSERT_TRUE(server.listen(socket));
    QObject::connect(&server, &ForwardingServer::raiseRequested, [this] { ++got.raises; });
    QObject::connect(&server, &ForwardingServer::pathReceived,
                     [this](const std::string& p) { got.paths.push_back(p); });
  }
  // The sender blocks, so it runs beside the event loop that serves it.
  bool forward(const QString& path) {
    auto done = QtConcurrent::run([this, path] { return forwardToRunningInstance(socket, path); });
    // Waiting here keeps the event loop running, and the server can accept and read only while it
    // does.
    return test::await(done);
  }
  QTemporaryDir dir;
  QString socket;
  ForwardingServer server;
  Received got;
};

TEST_F(ServerTest, SocketIsPrivateToTheUser) {
  struct stat info {};
  ASSERT_EQ(::stat(QFile::encodeName(socket).constData(), &info), 0);
  // The mask leaves only the permission bits, so the file type does not disturb the comparison:
  // read and write for the owner, nothing for others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(ServerTest, PathArrivesAndWindowIsRaised) {
  EXPECT_TRUE(forward("/home/u/Sheet.PDF"));
  // The sender may be done before the signal has been handled here, so the path is waited for.
  ASSERT_TRUE(test::waitUntil([&] { return !got.paths.empty(); }));
  EXPECT_EQ(got.paths, std::vector<std::string>{"/home/u/Sheet.PDF"});
  EXPECT_EQ(got.raises, 1);
}

TEST_F(ServerTest, NoPathOnlyRaises) {
  EXPECT_TRUE(forward(""));
  ASSERT_TRUE(test::waitUntil([&] { return got.raises == 1; }));
  // A condition that is never true makes this a plain wait of 100 ms with the event loop running,
  // time for an unwanted path to show up.
  test::waitUntil([] { return false; }, 100);
  EXPECT_TRUE(got.paths.empty());
}

TEST_F(ServerTest, MalformedMessageIsDropped) {
  QLocalSocket client;
  client.connectToServer(socket);
  ASSERT_TRUE(client.waitForConnected(1000));
  // Length and count agree, so the tag, one off in its lowest byte, is the only reason to drop the
  // message.
  client.write(message(utf16(u"x.pdf\0"s), 12, 0x50575045));
  client.flush();
  ASSERT_TRUE(test::waitUntil([&] { return client.state() == QLocalSocket::UnconnectedState; }));
  EXPECT_TRUE(got.paths.empty());
}

TEST(Forwarding, NobodyListeningMeansStartNormally) {
  QTemporaryDir dir;
  EXPECT_FALSE(forwardToRunningInstance(QDir(dir.path()).filePath("none.sock"), "a.pdf", 3));
}

TEST(Forwarding, SenderWaitsForAnInstanceStillStarting) {
  QTemporaryDir dir;
  const QString socket = QDir(dir.path()).filePath("late.sock");
  ForwardingServer server;
  std::vector<std::string> paths;
  QObject::connect(&server, &ForwardingServer::pathReceived, [&](const std::string& p) { paths.push_back(p); });
  // The timer can fire only once await runs the event loop. Until then there is no socket, so the
  // sender succeeds only if it keeps trying for longer than 350 ms.
  QTimer::singleShot(350, [&] { server.listen(socket); });
  auto done = QtConcurrent::run([socket] { return forwardToRunningInstance(socket, "/x/late.pdf"); });
  EXPECT_TRUE(test::await(done));
  EXPECT_TRUE(test::waitUntil([&] { return !paths.empty(); }));
}

TEST_F(ServerTest, AnotherUsersProcessIsTurnedAway) {
  if (::getuid() != 0) GTEST_SKIP() << "needs to become another user";
  // Open every other door so only the peer check stands in the way.
  ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
  ::chmod(QFile::encodeName(socket).constData(), 0666);
  const QByteArray path = QFile::encodeName(socket);
  // Path and payload are built before the fork, so the child needs little more than plain system
  // calls; other threads' locks may be held in its copy of the process.
  const QByteArray payload = forwardPayload("/tmp/evil.pdf");
  const pid_t child = ::fork();
  if (child == 0) {
    // The group goes first, because after giving up root the process could no longer change it.
    // The exit codes 2 and 3 tell a failed change of user from a failed connect.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) ::_exit(3);
    (void)!::write(fd, payload.constData(), size_t(payload.size()));
    char answer;
    (void)!::read(fd, &answer, 1);
    ::_exit(0);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  // WNOHANG keeps the event loop running between the checks. A blocking wait would stop the
  // server, and the child would sit in its read for good.
  ASSERT_TRUE(test::waitUntil([&] { return ::waitpid(child, &status, WNOHANG) == child; }));
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << "the stranger could not even connect";
  test::waitUntil([] { return false; }, 100);
  EXPECT_TRUE(got.paths.empty());
  EXPECT_EQ(got.raises, 0);
}

}  // namespace
}  // namespace plumwick::host
