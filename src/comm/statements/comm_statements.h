// The statements of the communication libraries: FTP and HTTP, mail, the
// serial ports and cryptography.
#pragma once

namespace sestava {

class Runtime;

void register_net_statements(Runtime& rt);     // group 2: .openftp ... .readhttp
void register_mail_statements(Runtime& rt);    // group 2: .createmail, .sendmail
void register_serial_statements(Runtime& rt);  // group 18: .comset, .comrd, .comwr; $com
void register_crypto_statements(Runtime& rt);  // group 3: .crypt_..., .sign_pdf
void register_archive_statements(Runtime& rt); // group 10: zip, unzip, decomp
void register_binary_file_statements(Runtime& rt);  // group 18: .bopenr ... .babsmv

// All of them.
void register_comm_statements(Runtime& rt);

}  // namespace sestava
