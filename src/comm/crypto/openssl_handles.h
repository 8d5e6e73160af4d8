// Owning handles for the library objects the cryptography layer uses.
#pragma once
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/pkcs7.h>
#include <openssl/provider.h>
#include <openssl/x509.h>

#include <memory>

namespace sestava {

// Gives OpenSSL objects unique_ptr ownership through one stateless deleter. The freeing function
// is a template argument, so handles of different kinds are distinct types and store no function
// pointer. BioPtr frees with BIO_free_all, which releases a whole BIO chain, so a BIO pushed onto
// another must not have an owner of its own.
template <auto Free>
struct OsslFree {
  template <class T>
  void operator()(T* p) const {
    if (p) Free(p);
  }
};

using PkeyPtr = std::unique_ptr<EVP_PKEY, OsslFree<EVP_PKEY_free>>;
using PkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, OsslFree<EVP_PKEY_CTX_free>>;
using CipherPtr = std::unique_ptr<EVP_CIPHER, OsslFree<EVP_CIPHER_free>>;
using CipherCtxPtr = std::unique_ptr<EVP_CIPHER_CTX, OsslFree<EVP_CIPHER_CTX_free>>;
using MdPtr = std::unique_ptr<EVP_MD, OsslFree<EVP_MD_free>>;
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, OsslFree<EVP_MD_CTX_free>>;
using BioPtr = std::unique_ptr<BIO, OsslFree<BIO_free_all>>;
using X509Ptr = std::unique_ptr<X509, OsslFree<X509_free>>;
using Pkcs7Ptr = std::unique_ptr<PKCS7, OsslFree<PKCS7_free>>;
using Pkcs12Ptr = std::unique_ptr<PKCS12, OsslFree<PKCS12_free>>;
using LibCtxPtr = std::unique_ptr<OSSL_LIB_CTX, OsslFree<OSSL_LIB_CTX_free>>;

}  // namespace sestava
