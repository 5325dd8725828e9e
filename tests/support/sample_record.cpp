/*
 * Builds one device entry by filling its whole record with a byte pattern and then writing fixed
 * values over the tag, the MAC and the named fields. The pattern has to come first, since it would
 * wipe out fields set before it.
 */
#include "tests/support/sample_record.h"

#include <memory>

namespace ln48r::test {

DeviceEntry MakeSampleEntry() {
  DeviceEntry entry;
  entry.recordLength = static_cast<std::uint32_t>(rec::kRecordSize);
  entry.record = std::make_unique<std::uint8_t[]>(rec::kRecordSize);
  // Byte i is (i * 7 + 3) modulo 256: byte 0 is 3, byte 40 is 283 - 256 = 27.
  for (std::size_t i = 0; i < rec::kRecordSize; ++i) entry.record[i] = static_cast<std::uint8_t>(i * 7 + 3);
  DeviceConfigBlock r = entry.Config();
  const std::uint8_t tag[] = {'I', 'A', 'M', 'I'};
  for (int i = 0; i < 4; ++i) r.data()[i] = tag[i];
  const std::uint8_t mac[] = {0x00, 0x80, 0x4C, 0x12, 0x34, 0x56};
  // The MAC fills bytes 4 to 9, directly behind the four tag bytes.
  for (int i = 0; i < 6; ++i) r.data()[4 + i] = mac[i];
  r.SetByte(rec::kOpMode, rec::kModeTcpServer);
  r.SetIp(rec::kLocalIp, {192, 168, 0, 10});
  r.SetIp(rec::kSubnetMask, {255, 255, 255, 0});
  r.SetIp(rec::kGateway, {192, 168, 0, 1});
  r.SetWord(rec::kLocalPort, 10001);
  r.SetIp(rec::kServerIp, {192, 168, 0, 100});
  r.SetWord(rec::kServerPort, 8080);
  r.SetByte(rec::kBaudCode, 0xF4);
  r.SetByte(rec::kDataBits, 8);
  r.SetByte(rec::kParity, 0);
  r.SetByte(rec::kStopBits, 1);
  r.SetByte(rec::kFlowControl, 2);
  r.SetByte(rec::kRxChar, 0x0D);
  r.SetWord(rec::kRxSize, 128);
  r.SetWord(rec::kRxTime, 50);
  r.SetWord(rec::kDisconnectTime, 300);
  r.SetByte(rec::kDebugModeOff, 1);
  r.SetByte(rec::kFwMajor, 1);
  r.SetByte(rec::kFwMinor, 5);
  r.SetByte(rec::kDhcp, 0);
  r.SetByte(rec::kUdpMode, 0);
  r.SetByte(rec::kDeviceKind, 2);
  r.SetByte(rec::kDnsConnect, 0);
  r.SetIp(rec::kDnsServerIp, {192, 168, 0, 2});
  r.SetText(rec::kDomainName, "ln48r.example");
  r.SetByte(rec::kSerialConfigMode, 0);
  r.SetTriggerCode({0x2B, 0x2B, 0x2B});
  r.SetByte(rec::kConnectPasswordEnabled, 1);
  r.SetText(rec::kConnectPassword, "secret");
  r.SetText(rec::kSearchPassword, "ln48r");
  r.SetWord(rec::kKeepAliveInterval, 60);
  r.SetIp(rec::kRemotePeerIp, {192, 168, 0, 200});
  entry.unitIp = r.localIp();
  return entry;
}

}  // namespace ln48r::test
