// SPDX-License-Identifier: MIT
// The Telnet COM-PORT codec on its own: data bytes with 0xFF doubled both
// ways, requests as sub-negotiations, the client's side of the option
// negotiation, and the server's answers and notifications kept out of the
// data.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "rfc2217.h"

namespace vardlink::net::rfc2217 {
namespace {

// Values ascend, so 0xFF, the one byte the codec must double, comes last at index 255. The
// round-trip test relies on that position.
Bytes AllByteValues() {
  Bytes all(256);
  std::iota(all.begin(), all.end(), uint8_t{0});
  return all;
}

// Keeps payload bytes apart from the Telnet replies owed to the server; both gather over all the
// pieces of one input.
struct Fed {
  Bytes data, reply;
};

// Feeds `in` in pieces of `piece` bytes, as the socket may split it.
Fed FeedAll(Decoder& d, const Bytes& in, size_t piece) {
  Fed out;
  size_t at = 0;
  while (at < in.size()) {
    // The last piece may be shorter: 257 bytes in pieces of 2 end with a piece of 1. A `piece` of
    // 0 would never advance `at`.
    const size_t size = std::min(piece, in.size() - at);
    // Feed may return before the end of a piece, since it stops after an answer, so the rest is
    // offered again until the piece is used up. This ends only if each call consumes at least one
    // byte.
    size_t used = 0;
    while (used < size) used += d.Feed(in.data() + at + used, size - used, out.data, out.reply);
    at += size;
  }
  return out;
}

TEST(NetCodec, EveryByteValueSurvivesTheRoundTrip) {
  const Bytes all = AllByteValues();
  Bytes encoded;
  AppendData(all.data(), all.size(), encoded);
  ASSERT_EQ(encoded.size(), 257u);
  EXPECT_EQ(encoded[255], kIac);
  EXPECT_EQ(encoded[256], kIac);
  // Sizes 1, 2 and 256 all cut between the two 0xFF at indices 255 and 256, so the decoder has to
  // remember a lone IAC from one Feed to the next. Size 1000 takes everything at once.
  for (size_t piece : {size_t{1}, size_t{2}, size_t{256}, size_t{1000}}) {
    Decoder d;
    const Fed fed = FeedAll(d, encoded, piece);
    EXPECT_EQ(fed.data, all) << "piece " << piece;
    EXPECT_TRUE(fed.reply.empty());
  }
}

TEST(NetCodec, RequestsAreSubNegotiationsWithTheirValueEscaped) {
  struct Case {
    Command command;
    uint32_t value;
    Bytes expected;
  };
  // A baud rate travels as four bytes, high byte first: 9600 is 0x2580, giving 0, 0, 0x25, 0x80.
  // The other values take one byte. In 0x0000FFFF both 0xFF bytes are doubled, so the value fills
  // six bytes, while the framing 255s stay single.
  const Case cases[] = {
      {Command::kSetBaudRate, 9600, {255, 250, 44, 1, 0, 0, 0x25, 0x80, 255, 240}},
      {Command::kSetBaudRate, 0x0000FFFF, {255, 250, 44, 1, 0, 0, 255, 255, 255, 255, 255, 240}},
      {Command::kSetDataSize, 7, {255, 250, 44, 2, 7, 255, 240}},
      {Command::kSetParity, kParityEven, {255, 250, 44, 3, 3, 255, 240}},
      {Command::kSetStopSize, kStopTwo, {255, 250, 44, 4, 2, 255, 240}},
      {Command::kSetControl, kControlNoFlow, {255, 250, 44, 5, 1, 255, 240}},
      {Command::kSetControl, kControlRtsOn, {255, 250, 44, 5, 11, 255, 240}},
      {Command::kPurgeData, kPurgeReceive, {255, 250, 44, 12, 1, 255, 240}},
  };
  for (const Case& c : cases) {
    Bytes out;
    AppendRequest(c.command, c.value, out);
    EXPECT_EQ(out, c.expected) << static_cast<int>(c.command) << " " << c.value;
  }
}

TEST(NetCodec, NegotiationAgreesToBinaryAndComPortAndRefusesTheRest) {
  struct Case {
    const char* what;
    Bytes from_server;
    Bytes reply;
    bool negotiated;
  };
  // The server's DO 0, WILL 0 and DO 44 only confirm what the client's greeting proposed, so they
  // draw no reply. All three are needed before Negotiated() is true, and a later WONT 0 takes it
  // back.
  const Case cases[] = {
      // A server's usual greeting: nothing asked twice is answered twice.
      {"greeting",
       {255, 251, 3, 255, 253, 3, 255, 251, 1, 255, 254, 1, 255, 253, 0, 255, 251, 0, 255, 253, 44},
       {255, 253, 3, 255, 251, 3, 255, 254, 1},
       true},
      {"echo and unknown options refused",
       {255, 251, 1, 255, 253, 24, 255, 253, 0, 255, 251, 0, 255, 253, 44},
       {255, 254, 1, 255, 252, 24},
       true},
      {"no com port", {255, 253, 0, 255, 251, 0, 255, 254, 44}, {}, false},
      {"binary only one way", {255, 253, 0, 255, 253, 44}, {}, false},
      {"enabled then disabled",
       {255, 253, 0, 255, 251, 0, 255, 253, 44, 255, 252, 0},
       {255, 254, 0},
       false},
  };
  for (const Case& c : cases) {
    Decoder d;
    Bytes greeting;
    // The greeting has to come first: it records the client's own proposals, against which the
    // server's words are then read as agreement.
    d.AppendGreeting(greeting);
    EXPECT_EQ(greeting, (Bytes{255, 251, 0, 255, 253, 0, 255, 251, 44})) << c.what;
    const Fed fed = FeedAll(d, c.from_server, 1);
    EXPECT_TRUE(fed.data.empty()) << c.what;
    EXPECT_EQ(fed.reply, c.reply) << c.what;
    EXPECT_EQ(d.Negotiated(), c.negotiated) << c.what;
  }
  // DONT 44 must be told apart from a negotiation that is merely incomplete, which also leaves
  // Negotiated() false.
  Decoder refused;
  Bytes greeting;
  refused.AppendGreeting(greeting);
  FeedAll(refused, {255, 254, 44}, 1);
  EXPECT_TRUE(refused.Refused());
}

TEST(NetCodec, AnswersAndNotificationsStayOutOfTheData) {
  // A server's answer carries the request's command plus 100, so 101 answers command 1. Baud is
  // answered twice, and the later 65535 must replace 115200.
  const Bytes stream = {'a', 255, 250, 44,  101,  0,    1,   0xC2, 0,   255, 240,  // baud 115200
                        'b', 255, 250, 44,  106,  0x60, 255, 240,                  // line state
                        255, 255,                                                  // a data 0xFF
                        255, 250, 44,  107, 0xB0, 255,  240,                       // modem state
                        255, 250, 44,  105, 11,   255,  240,                       // RTS on
                        255, 250, 44,  105, 1,    255,  240,  // no flow control
                        255, 250, 44,  101, 0,    0,    255, 255,  255, 255, 255,
                        240,                                                   // baud 65535
                        255, 241, 'c', 255, 250,  44,   102, 7,    255, 240};  // NOP, data size
  for (size_t piece : {size_t{1}, size_t{3}, stream.size()}) {
    Decoder d;
    const Fed fed = FeedAll(d, stream, piece);
    EXPECT_EQ(fed.data, (Bytes{'a', 'b', 255, 'c'})) << piece;
    EXPECT_EQ(d.Answer(Command::kSetBaudRate), 65535u);
    EXPECT_EQ(d.Answer(Command::kSetDataSize), 7u);
    EXPECT_EQ(d.Answer(Command::kSetControl), 1u);
    // Parity was never answered, and 106 and 107 are notifications: they are consumed without
    // being kept as answers.
    EXPECT_FALSE(d.Answer(Command::kSetParity));
    EXPECT_FALSE(d.Answer(Command::kNotifyLineState));
    EXPECT_FALSE(d.Answer(Command::kNotifyModemState));
    d.ClearAnswer(Command::kSetBaudRate);
    EXPECT_FALSE(d.Answer(Command::kSetBaudRate));
  }
}

TEST(NetCodec, LateRtsAnswerDoesNotPassForTheFlowControlOne) {
  Decoder d;
  FeedAll(d, {255, 250, 44, 105, 1, 255, 240}, 1);
  // Without this the earlier answer of 1 would still be held, and the check below could not show
  // that 11 and 12 are ignored.
  d.ClearAnswer(Command::kSetControl);
  FeedAll(d, {255, 250, 44, 105, 11, 255, 240, 255, 250, 44, 105, 12, 255, 240}, 1);
  EXPECT_FALSE(d.Answer(Command::kSetControl));
}

TEST(NetCodec, FeedStopsAfterEachAnswerSoItsPlaceInTheDataIsKnown) {
  const Bytes stream = {'x', 255, 250, 44, 112, 1, 255, 240, 'y'};
  Decoder d;
  Bytes data, reply;
  const size_t used = d.Feed(stream.data(), stream.size(), data, reply);
  // 'x' and the seven-byte purge answer make 8. Stopping there lets a caller separate data
  // received before the purge from the 'y' after it.
  EXPECT_EQ(used, 8u);
  EXPECT_EQ(data, Bytes{'x'});
  EXPECT_EQ(d.Answer(Command::kPurgeData), 1u);
  // The second call appends to the same `data`, so 'x' is still there.
  EXPECT_EQ(d.Feed(stream.data() + used, stream.size() - used, data, reply), 1u);
  EXPECT_EQ(data, (Bytes{'x', 'y'}));
}

}  // namespace
}  // namespace vardlink::net::rfc2217
