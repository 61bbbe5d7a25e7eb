#include "app/shell/updater.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>

#include "app/base/json_text.h"
#include "tests/shell/update_server.h"
#include "tests/support/test_support.h"

using namespace plumwick;
using json = nlohmann::ordered_json;

namespace {

// toHex() writes lower case, so the result can be compared as text with the hash in a notice.
QString sha256Hex(const QByteArray& bytes) {
  unsigned char d[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(d, reinterpret_cast<const unsigned char*>(bytes.constData()), bytes.size());
  return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(d), sizeof d).toHex());
}

QString recorderPath() {
  return QString(PLUMWICK_BUILD_DIR) + "/test-programs/installer_recorder";
}

// The arguments the stand-in installer at `installer` was started with.
QStringList recordedArguments(const QString& installer) {
  const QString file = installer + ".args";
  // A marker instead of an empty list keeps an installer that did not start apart from one started
  // without arguments.
  if (!test::waitUntil([&] { return QFileInfo::exists(file); }, 5000)) return {"<never started>"};
  QStringList lines = QString::fromUtf8(test::readFile(file)).split('\n');
  // Each argument ends in a newline, so "a\nb\n" splits into "a", "b" and an empty piece. Only
  // that last piece is dropped; an empty argument in the middle would stay.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

// Installing on exit does not bring the program back; "Restart now" uses the same switches with
// /relaunch=1.
const QStringList switchesRelaunchOff{"/VERYSILENT", "/SUPPRESSMSGBOXES", "/NOCANCEL", "/CLOSEAPPLICATIONS",
                                      "/relaunch=0"};

// An updater of version 0.4.1 pointed at the local server, with the stand-in
// installer on offer as version 0.5.0.
class UpdaterFixture : public ::testing::Test {
 public:
  // The table of bad offers also calls this directly, to put the installer route back after
  // server.reset().
  void SetUp() override {
    ASSERT_TRUE(server.listening());
    installer = test::readFile(recorderPath());
    ASSERT_FALSE(installer.isEmpty()) << "the stand-in installer is not built";
    server.route("/dl/Plumwick-0.5.0.exe", {200, installer});
  }

  Updater updater(const QString& version = "0.4.1") const {
    Updater u(version, server.url("/latest.json"), "linux", key.publicKey);
    // The folder is only named here, not created. A test that places files makes it first; a run
    // that downloads creates it itself.
    u.setUpdatesFolder(folder());
    // The server's certificate is self-signed, so without this the fetches would fail, as the end
    // of the fetch test shows.
    u.setExtraCaCertificates({server.certificate()});
    return u;
  }
  QString folder() const { return dir.filePath("updates"); }
  QString inFolder(const QString& name) const { return folder() + "/" + name; }

  // The url and hash are those of the installer really served, so a test that changes one field
  // knows that the others would pass.
  json manifest() const {
    return {
        {"version", "0.5.0"},
        {"linux",
         {{"url", server.url("/dl/Plumwick-0.5.0.exe").toStdString()}, {"sha256", sha256Hex(installer).toStdString()}}},
        {"highlights", json::array({{{"title", "Faster pens"}, {"text", "Ink follows at once."}}})}};
  }
  // Serves the manifest and its signature over the exact bytes.
  void publish(const QByteArray& bytes, bool sendLength = true) {
    server.route("/latest.json", {200, bytes, sendLength, {}});
    server.route("/latest.json.sig", {200, key.sign(bytes)});
  }
  void publish(const json& m) { publish(jsonBytes(m)); }

  // The updater is held by value, so it stays alive until the awaited run has ended.
  std::optional<UpdateNotice> runOnce(Updater u) { return test::await(u.run(), 20000); }

  test::UpdateServer server;
  test::SigningKey key;
  QTemporaryDir dir;
  QByteArray installer;
};

using UpdaterRun = UpdaterFixture;

TEST_F(UpdaterRun, GoodUpdateIsDownloadedVerifiedKeptAndInstalledOnExit) {
  publish(manifest());
  const auto notice = runOnce(updater());
  ASSERT_TRUE(notice);
  EXPECT_TRUE(notice->ready);
  EXPECT_EQ(notice->info.version, "0.5.0");
  EXPECT_EQ(notice->info.sha256, sha256Hex(installer));
  ASSERT_EQ(notice->info.highlights.size(), 1u);
  EXPECT_EQ(notice->info.highlights[0], (Highlight{"Faster pens", "Ink follows at once."}));

  const QString exe = inFolder("Plumwick-0.5.0.exe");
  EXPECT_EQ(test::readFile(exe), installer);
  EXPECT_TRUE(QFileInfo(exe).isExecutable());
  // Both files hold the same text: pending.json leads to the installer on exit, and whatsnew.json
  // becomes the news once 0.5.0 is the running version.
  const QByteArray kept = jsonBytes(notice->info.toJson());
  EXPECT_EQ(test::readFile(inFolder("pending.json")), kept);
  EXPECT_EQ(test::readFile(inFolder("whatsnew.json")), kept);
  // The installer comes last, after the signature of the manifest naming it. Comparing the whole
  // list also rules out repeated requests.
  EXPECT_EQ(server.requests(), (QStringList{"/latest.json", "/latest.json.sig", "/dl/Plumwick-0.5.0.exe"}));

  // This updater has seen nothing of the run above and finds the installer through the kept files.
  EXPECT_TRUE(test::await(updater().installOnExit(), 10000));
  EXPECT_EQ(recordedArguments(exe), switchesRelaunchOff);
}

TEST_F(UpdaterRun, ManifestOfExactlyTheLimitIsRead) {
  // With a length the size is known up front; streamed, it shows only as the bytes arrive.
  for (const bool sendLength : {true, false}) {
    SCOPED_TRACE(sendLength ? "with length" : "streamed");
    QByteArray bytes = jsonBytes(manifest());
    // Trailing spaces add length without changing the JSON, and they are added before publish() so
    // that the signature covers them.
    bytes.append(QByteArray(Updater::manifestLimit - bytes.size(), ' '));
    ASSERT_EQ(bytes.size(), 100000);
    publish(bytes, sendLength);
    // Otherwise the second pass would offer the installer kept by the first and read no manifest.
    QDir(folder()).removeRecursively();
    const auto notice = runOnce(updater());
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->ready);
  }
}

TEST_F(UpdaterRun, UpperCaseHashIsAcceptedAndKeptInLowerCase) {
  json m = manifest();
  m["linux"]["sha256"] = sha256Hex(installer).toUpper().toStdString();
  publish(m);
  const auto notice = runOnce(updater());
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->info.sha256, sha256Hex(installer));
  // The file is checked as well as the notice, because later runs read the hash from there.
  EXPECT_NE(test::readFile(inFolder("pending.json")).indexOf(sha256Hex(installer).toLatin1()), -1);
}

TEST_F(UpdaterRun, HighlightsThatAreNotTitleAndTextAreSkipped) {
  json m = manifest();
  // The entry without a text and the bare number are dropped one by one, and the offer stands.
  // Highlights that are not an array refuse the whole offer, as the table below shows.
  m["highlights"] = json::array({{{"title", "No text"}}, 7, {{"title", "Kept"}, {"text", "yes"}}});
  publish(m);
  const auto notice = runOnce(updater());
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->info.highlights, (std::vector<Highlight>{{"Kept", "yes"}}));
}

// Every one of these ends quietly in "no update", with nothing kept.
TEST_F(UpdaterRun, UntrustworthyOrUnusableOffersGiveNoUpdate) {
  struct Case {
    const char* name;
    // The installer route is in place and the manifest routes are empty when this runs, so a case
    // publishes its own offer.
    std::function<void(UpdaterFixture&)> arrange;
  };
  const std::vector<Case> cases{
      {"bad signature",
       [](UpdaterFixture& f) {
         f.publish(f.manifest());
         // An equal manifest gives the same bytes that publish() served, so this signature would
         // be valid but for the one bit flipped next.
         QByteArray sig = f.key.sign(jsonBytes(f.manifest()));
         sig[5] = char(sig[5] ^ 1);
         f.server.route("/latest.json.sig", {200, sig});
       }},
      {"signature as hex text",
       [](UpdaterFixture& f) {
         f.publish(f.manifest());
         // Hex text is 128 characters long, where the raw signature has 64 bytes.
         f.server.route("/latest.json.sig", {200, f.key.sign(jsonBytes(f.manifest())).toHex()});
       }},
      {"signature by another key",
       [](UpdaterFixture& f) {
         f.publish(f.manifest());
         // The signature is valid for these bytes, but it comes from a key pair the updater was
         // not given.
         f.server.route("/latest.json.sig", {200, test::SigningKey().sign(jsonBytes(f.manifest()))});
       }},
      {"manifest of 100,001 bytes",
       [](UpdaterFixture& f) {
         QByteArray bytes = jsonBytes(f.manifest());
         // The padding is signed along with the rest, so one byte over the limit is the only thing
         // wrong with this offer.
         f.publish(bytes.append(QByteArray(Updater::manifestLimit + 1 - bytes.size(), ' ')));
       }},
      {"manifest of 100,001 bytes, streamed without a length",
       [](UpdaterFixture& f) {
         QByteArray bytes = jsonBytes(f.manifest());
         // No Content-Length announces the size here, so the limit has to be noticed from the
         // bytes received.
         f.publish(bytes.append(QByteArray(Updater::manifestLimit + 1 - bytes.size(), ' ')), false);
       }},
      {"installer on another host",
       [](UpdaterFixture& f) {
         json m = f.manifest();
         m["linux"]["url"] = "https://localhost:" + std::to_string(f.server.port()) + "/dl/Plumwick-0.5.0.exe";
         f.publish(m);
       }},
      {"installer over http",
       [](UpdaterFixture& f) {
         json m = f.manifest();
         m["linux"]["url"] = "http://127.0.0.1:" + std::to_string(f.server.port()) + "/dl/Plumwick-0.5.0.exe";
         f.publish(m);
       }},
      {"wrong hash",
       [](UpdaterFixture& f) {
         json m = f.manifest();
         // This is a well-formed hash of other bytes, so the mismatch can only show once the
         // installer has been downloaded.
         m["linux"]["sha256"] = sha256Hex("something else").toStdString();
         f.publish(m);
       }},
      {"malformed hash",
       [](UpdaterFixture& f) {
         json m = f.manifest();
         // One digit short of the 64 that a SHA-256 has in hex.
         m["linux"]["sha256"] = sha256Hex(f.installer).left(63).toStdString();
         f.publish(m);
       }},
      {"only a build newer",
       [](UpdaterFixture& f) {
         json m = f.manifest();
         // What follows the plus sign does not count in the comparison, so this equals the running
         // 0.4.1.
         m["version"] = "0.4.1+20";
         f.publish(m);
       }},
      {"highlights that are an object",
       [](UpdaterFixture& f) {
         json m = f.manifest();
         // The JSON library turns a list of pairs with string keys into an object, which is why
         // manifest() spells out json::array for the good form.
         m["highlights"] = {{"title", "x"}, {"text", "y"}};
         f.publish(m);
       }},
      {"no entry for this platform",
       [](UpdaterFixture& f) {
         json m = f.manifest();
         // The entry itself stays intact under another platform's name, so only the lookup for
         // "linux" can fail.
         m["windows"] = m["linux"];
         m.erase("linux");
         f.publish(m);
       }},
      {"version that leads out of the folder",
       [](UpdaterFixture& f) {
         json m = f.manifest();
         // The comparison ignores the part after the plus sign and would call this newer than
         // 0.4.1. The version also goes into the installer's file name, where the "../" parts
         // would lead elsewhere.
         m["version"] = "0.5.0+/../../escaped";
         f.publish(m);
       }},
      {"manifest not found", [](UpdaterFixture&) {}},
      {"installer moved elsewhere",
       [](UpdaterFixture& f) {
         f.publish(f.manifest());
         // The other path serves the right bytes, so following the redirect would make this offer
         // succeed. The last check in the loop shows that the path was not asked for.
         f.server.route("/dl/Plumwick-0.5.0.exe", {302, {}, true, "Location: /dl/other.exe\r\n"});
         f.server.route("/dl/other.exe", {200, f.installer});
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.reset();
    SetUp();
    c.arrange(*this);
    // Files left by an earlier case could otherwise decide the outcome of this one.
    QDir(folder()).removeRecursively();
    EXPECT_FALSE(runOnce(updater()));
    EXPECT_FALSE(QFileInfo::exists(inFolder("pending.json")));
    EXPECT_FALSE(QFileInfo::exists(inFolder("whatsnew.json")));
    EXPECT_TRUE(QDir(folder()).entryList(QDir::Files).filter(".exe").isEmpty());
    EXPECT_FALSE(server.requests().contains("/dl/other.exe"));
  }
}

TEST_F(UpdaterRun, InstallerOnAnotherHostIsNeverFetched) {
  json m = manifest();
  m["linux"]["url"] = "https://localhost:" + std::to_string(server.port()) + "/dl/Plumwick-0.5.0.exe";
  publish(m);
  EXPECT_FALSE(runOnce(updater()));
  // The list ends at the signature, so the refusal comes from reading the manifest and not from a
  // failed download.
  EXPECT_EQ(server.requests(), (QStringList{"/latest.json", "/latest.json.sig"}));
}

TEST_F(UpdaterRun, UpdatesOffTouchesNoFileAndNoNetwork) {
  publish(manifest());
  EXPECT_FALSE(runOnce(updater("")));
  EXPECT_FALSE(QFileInfo::exists(folder()));
  EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(UpdaterRun, NewsOfTheRunningVersionIsShownWithoutNetwork) {
  // A newer version is on offer, yet the news of the running version comes first and the server is
  // not asked.
  publish(manifest());
  ASSERT_TRUE(QDir().mkpath(folder()));
  const UpdateInfo news{"0.4.1", "https://x/y.exe", QString(64, 'a'), {{"New", "Things"}}};
  test::writeFile(inFolder("whatsnew.json"), jsonBytes(news.toJson()));
  const auto notice = runOnce(updater());
  ASSERT_TRUE(notice);
  EXPECT_EQ(*notice, (UpdateNotice{news, false}));
  EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(UpdaterRun, KeptVerifiedInstallerIsOfferedWithoutNetwork) {
  publish(manifest());
  ASSERT_TRUE(runOnce(updater()));
  // The second run has to leave this count unchanged, which shows that the kept installer was
  // enough.
  const qsizetype asked = server.requests().size();
  const auto again = runOnce(updater());
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->ready);
  EXPECT_EQ(server.requests().size(), asked);

  // A kept installer that no longer matches its hash is not offered.
  test::writeFile(inFolder("Plumwick-0.5.0.exe"), "tampered");
  // With the manifest gone no fresh copy can be downloaded, so the checks show what becomes of the
  // altered file.
  server.route("/latest.json", {404, {}});
  EXPECT_FALSE(runOnce(updater()));
  EXPECT_FALSE(QFileInfo::exists(inFolder("Plumwick-0.5.0.exe")));
}

TEST_F(UpdaterRun, PendingThatIsNotNewerIsCleanedAndTheNetworkAskedAgain) {
  ASSERT_TRUE(QDir().mkpath(folder()));
  // 0.4.1 is not newer than the running 0.4.1, so this entry is stale although its hash matches
  // the file.
  const UpdateInfo old{"0.4.1", server.url("/dl/Plumwick-0.4.1.exe"), sha256Hex("old"), {}};
  test::writeFile(inFolder("pending.json"), jsonBytes(old.toJson()));
  test::writeFile(inFolder("Plumwick-0.4.1.exe"), "old");
  test::writeFile(inFolder("Plumwick-0.3.AppImage"), "older");
  const UpdateInfo otherNews{"0.3.0", "https://x/y.exe", QString(64, 'b'), {}};
  test::writeFile(inFolder("whatsnew.json"), jsonBytes(otherNews.toJson()));
  // Cleaning removes regular files with installer endings; this folder and the link below share
  // the ending but have to survive.
  ASSERT_TRUE(QDir().mkpath(inFolder("folder.exe")));
  // The link points at whatsnew.json, so the check of that file's content would also reveal a
  // deletion made through the link.
  ASSERT_TRUE(QFile::link(inFolder("whatsnew.json"), inFolder("link.exe")));

  EXPECT_FALSE(runOnce(updater()));  // nothing published
  // The manifest answers 404, so its signature is not requested.
  EXPECT_EQ(server.requests(), QStringList{"/latest.json"});
  EXPECT_FALSE(QFileInfo::exists(inFolder("pending.json")));
  EXPECT_FALSE(QFileInfo::exists(inFolder("Plumwick-0.4.1.exe")));
  EXPECT_FALSE(QFileInfo::exists(inFolder("Plumwick-0.3.AppImage")));
  // News of 0.3.0 is not shown while 0.4.1 runs, but its file is left as it was.
  EXPECT_EQ(test::readFile(inFolder("whatsnew.json")), jsonBytes(otherNews.toJson()));
  EXPECT_TRUE(QFileInfo(inFolder("folder.exe")).isDir());
  EXPECT_TRUE(QFileInfo(inFolder("link.exe")).isSymLink());
}

TEST_F(UpdaterRun, NewsSeenDeletesTheNews) {
  ASSERT_TRUE(QDir().mkpath(folder()));
  test::writeFile(inFolder("whatsnew.json"), "{}");
  test::await(updater().newsSeen());
  EXPECT_FALSE(QFileInfo::exists(inFolder("whatsnew.json")));
  test::await(updater().newsSeen());  // nothing there: no failure
}

using UpdaterInstall = UpdaterFixture;

TEST_F(UpdaterInstall, NothingPendingOrBadInstallerStartsNothing) {
  // Not even the updates folder exists at this point, and the answer is still a plain false.
  EXPECT_FALSE(test::await(updater().installOnExit()));
  ASSERT_TRUE(QDir().mkpath(folder()));
  const QString exe = inFolder("Plumwick-0.5.0.exe");
  ASSERT_TRUE(QFile::copy(recorderPath(), exe));
  // The version is newer and the installer is in place, so the hash is what stops this one.
  const UpdateInfo wrong{"0.5.0", "https://x/y.exe", sha256Hex("not it"), {}};
  test::writeFile(inFolder("pending.json"), jsonBytes(wrong.toJson()));
  EXPECT_FALSE(test::await(updater().installOnExit()));
  const UpdateInfo notNewer{"0.4.1", "https://x/y.exe", sha256Hex(installer), {}};
  test::writeFile(inFolder("pending.json"), jsonBytes(notNewer.toJson()));
  EXPECT_FALSE(test::await(updater().installOnExit()));
  QCoreApplication::processEvents();
  EXPECT_FALSE(QFileInfo::exists(exe + ".args"));
}

// "Restart now": the installer starts with relaunch on and the process ends
// at once with code 0. The child of the death test finds the prepared folder
// through the environment.
TEST_F(UpdaterInstall, InstallNowStartsTheInstallerAndEndsTheProcess) {
  // In this style the child starts the test program again and runs this test from the top, with a
  // new fixture and a new temporary folder of its own.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const QByteArray prepared = qgetenv("PLUMWICK_TEST_INSTALL_DIR");
  const QString base = prepared.isEmpty() ? dir.path() : QString::fromLocal8Bit(prepared);
  Updater u = updater();
  u.setUpdatesFolder(base + "/updates");
  const QString exe = base + "/updates/Plumwick-0.5.0.exe";
  // Only the parent prepares. In the child the variable is set, and a second copy would fail
  // because QFile::copy does not overwrite.
  if (prepared.isEmpty()) {
    ASSERT_TRUE(QDir().mkpath(base + "/updates"));
    ASSERT_TRUE(QFile::copy(recorderPath(), exe));
    const UpdateInfo info{"0.5.0", "https://x/y.exe", sha256Hex(installer), {}};
    test::writeFile(base + "/updates/pending.json", jsonBytes(info.toJson()));
    // The child inherits the environment when it starts, so this has to be set before EXPECT_EXIT.
    qputenv("PLUMWICK_TEST_INSTALL_DIR", base.toLocal8Bit());
  }
  EXPECT_EXIT(
      {
        u.installNow();
        test::waitUntil([] { return false; }, 10000);
        std::_Exit(3);
      },
      ::testing::ExitedWithCode(0), "");
  // Left set, the variable would make a repeat of this test in the same process skip its
  // preparation.
  qunsetenv("PLUMWICK_TEST_INSTALL_DIR");
  // The installer runs on its own after the child has ended, so its arguments are waited for here
  // in the parent.
  EXPECT_EQ(recordedArguments(exe),
            (QStringList{"/VERYSILENT", "/SUPPRESSMSGBOXES", "/NOCANCEL", "/CLOSEAPPLICATIONS", "/relaunch=1"}));
}

// get() with its limit and status rules, seen from a subclass.
class OpenUpdater : public Updater {
 public:
  using Updater::get;
  using Updater::Updater;
};

TEST_F(UpdaterFixture, FetchFailsOnStatusAndSizeAndAcceptsExactlyTheLimit) {
  OpenUpdater u("0.4.1", server.url("/latest.json"), "linux", key.publicKey);
  u.setExtraCaCertificates({server.certificate()});
  server.route("/exact", {200, QByteArray(1000, 'x')});
  // One byte over and sent without a length, so the limit must be caught while receiving.
  server.route("/over", {200, QByteArray(1001, 'x'), false, {}});
  server.route("/gone", {410, "gone"});
  EXPECT_EQ(test::await(u.get(QUrl(server.url("/exact")), 1000)).size(), 1000);
  struct Case {
    const char* path;
    const char* message;
  };
  for (const Case& c : {Case{"/over", "too large"}, Case{"/gone", "HTTP 410"}, Case{"/missing", "HTTP 404"}}) {
    SCOPED_TRACE(c.path);
    auto f = u.get(QUrl(server.url(c.path)), 1000);
    // Waiting does not take the result; the failure is stored in the future and thrown by
    // f.result() inside the try.
    test::waitUntil([&] { return f.isFinished(); });
    try {
      f.result();
      ADD_FAILURE() << "no failure";
    } catch (const UpdateFetchError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  // A certificate nobody vouches for is a failure too.
  OpenUpdater untrusting("0.4.1", server.url("/latest.json"), "linux", key.publicKey);
  // The same path was fetched above by an updater given the certificate, so trust is the only
  // difference.
  auto f = untrusting.get(QUrl(server.url("/exact")), 1000);
  test::waitUntil([&] { return f.isFinished(); });
  EXPECT_THROW(f.result(), UpdateFetchError);
}

TEST(UpdaterVersions, IsNewerComparesThreeNumbers) {
  struct Case {
    const char *candidate, *current;
    bool newer;
  };
  // Parts are compared as numbers, so 0.10.0 is above 0.9.0, and absent ones count as zero, so 0.5
  // beats 0.4.9. Text after a plus sign is ignored. A letter, an empty part, a leading space or a
  // number too large for 64 bits gives false, not an error.
  const Case cases[] = {
      {"0.4.2", "0.4.1", true},     {"0.5", "0.4.9", true},    {"0.4.1+15", "0.4.1", false},
      {"0.4.1.1", "0.4.1", false},  {"0.4.1", "0.4.1", false}, {"0.4.0", "0.4.1", false},
      {"1", "0.9.9", true},         {"0.10.0", "0.9.0", true}, {"0.4.x", "0.4.1", false},
      {"", "0.4.1", false},         {"0.5.0", "", false},      {"0..5", "0.4", false},
      {"0.5.0+b", "0.4.1+a", true}, {" 0.5", "0.4", false},    {"99999999999999999999", "1", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Updater::isNewer(c.candidate, c.current), c.newer) << c.candidate << " vs " << c.current;
}

TEST(UpdaterInfo, JsonFormsAndTolerantReading) {
  const UpdateInfo info{"0.5.0", "https://h/x.exe", QString(64, 'c'), {{"A", "a"}, {"B", "b"}}};
  // Comparing the exact text also fixes the order of the keys, which ordered_json keeps as
  // inserted.
  EXPECT_EQ(jsonBytes(info.toJson()), QByteArray(R"({"version":"0.5.0","url":"https://h/x.exe","sha256":")") +
                                          QByteArray(64, 'c') +
                                          R"(","highlights":[{"title":"A","text":"a"},{"title":"B","text":"b"}]})");
  EXPECT_EQ(UpdateInfo::fromJson(info.toJson()), info);

  // Reading lowers the case but does not check the length, so three digits pass here; a hash of
  // the wrong length is refused during a run. Absent highlights read as none, while highlights of
  // the wrong type fail below.
  const auto upper = UpdateInfo::fromJson(json{{"version", "1"}, {"url", "u"}, {"sha256", "ABC"}});
  ASSERT_TRUE(upper);
  EXPECT_EQ(upper->sha256, "abc");
  EXPECT_TRUE(upper->highlights.empty());
  EXPECT_FALSE(UpdateInfo::fromJson(json{{"version", 1}, {"url", "u"}, {"sha256", "a"}}));
  EXPECT_FALSE(UpdateInfo::fromJson(json{{"version", "1"}, {"sha256", "a"}}));
  EXPECT_FALSE(UpdateInfo::fromJson(json::array()));
  EXPECT_FALSE(UpdateInfo::fromJson(json{{"version", "1"}, {"url", "u"}, {"sha256", "a"}, {"highlights", "x"}}));
}

TEST(UpdaterDefaults, BuildSettingsAndLinuxEntry) {
  const Updater u = Updater::defaultUpdater();
  EXPECT_EQ(u.version(), PLUMWICK_VERSION);
  EXPECT_EQ(u.manifestUrl(), PLUMWICK_UPDATE_URL);
  EXPECT_EQ(u.platform(), "linux");
  // A raw Ed25519 public key has 32 bytes.
  EXPECT_EQ(u.publicKey().size(), 32);
  EXPECT_TRUE(u.supported());
  EXPECT_FALSE(Updater::defaultUpdater("").supported());
  EXPECT_TRUE(u.updatesFolder().endsWith("/updates"));
}

}  // namespace
