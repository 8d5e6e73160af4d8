// What the communication statements keep between statements: the settings
// of FTP and HTTP, mail, the serial ports and the cryptography layer, the
// one FTP session, the port records and the crypto state (PDF signing). One
// object per runtime, made on first use, so that a test builds a fresh one.
#pragma once
#include <memory>
#include <string>

#include "comm/crypto/crypto.h"
#include "comm/mail/send_mail.h"
#include "comm/net/ftp_session.h"
#include "comm/net/net_settings.h"
#include "comm/serial/com_ports.h"

namespace sestava {

class Runtime;

// How long `.comrd` waits for the bytes its items need before it gives 0:
// the total read time-out a port has always had.
constexpr int com_read_wait_default_ms = 1000;

struct CommSettings {
  net::NetSettings net;
  mail::SendMailSettings mail;
  SerialSettings serial;
  CryptoSettings crypto;
  int com_read_wait_ms = com_read_wait_default_ms;
};

// The settings of this installation: the library defaults, changed by the
// environment of the program:
//   SESTAVA_FTP_EMAIL         anonymous FTP password (an e-mail address)
//   SESTAVA_FTP_HOUR_OFFSET   whole hours added to FTP listing times
//   SESTAVA_MAIL_ACCOUNTS     the SMTP account file of `.sendmail`
//   SESTAVA_COM1..SESTAVA_COM4  the device behind COM1..COM4
//   SESTAVA_COM_READ_WAIT_MS  the wait of `.comrd`
//   SESTAVA_KEY_DIR, SESTAVA_CERT_DIR  key containers, certificate store "MY"
//   SESTAVA_CERT_PASSWORD     password of the PKCS#12 files of the store
CommSettings comm_settings_from_environment();

struct CommState {
  explicit CommState(CommSettings s);

  CommSettings settings;
  net::FtpSession ftp;
  ComPorts ports;
  Crypto crypto;
};

// The state of the runtime, made from the environment when first needed.
CommState& comm_state(Runtime& rt);

}  // namespace sestava
