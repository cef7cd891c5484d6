/*
 * Builds an X.509 certificate around a fresh P-256 key, signs it with an issuer's key or its own,
 * and returns key and certificate as PEM text, which a second function puts on disk. The signature
 * covers the finished contents, so the fields and extensions are all set before signing. Keys,
 * certificates and buffers sit in owning pointers, so a throw midway releases them.
 */
#include "Certificates.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <fstream>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>

namespace volleyserver {

namespace {

// The free function is a template argument, so the deleter stores nothing and the pointer needs no
// second constructor argument.
template <typename T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;

[[noreturn]] void Fail(const char* what) { throw std::runtime_error(std::string("certificate: ") + what); }

// The memory behind data belongs to the BIO, so the text is copied out before the caller frees it.
std::string BioText(BIO* bio) {
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<size_t>(size));
}

// The BIO reads pem in place without a copy, so pem must outlive it; here both last the whole
// call.
KeyPtr ReadKey(const std::string& pem) {
    BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    KeyPtr key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
    if (!key) Fail("unreadable issuer key");
    return key;
}

CertPtr ReadCert(const std::string& pem) {
    BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    CertPtr cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
    if (!cert) Fail("unreadable issuer certificate");
    return cert;
}

// issuer is the signing certificate, or cert itself when self-signed.
void AddExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    if (!extension) Fail("bad extension");
    // X509_add_ext stores a copy, so the extension is still ours to free. The -1 appends it at the
    // end.
    X509_add_ext(cert, extension, -1);
    X509_EXTENSION_free(extension);
}

}  // namespace

KeyAndCertificate MakeCertificate(const CertificateRequest& request, const KeyAndCertificate* issuer) {
    KeyPtr key(EVP_EC_gen("P-256"));
    if (!key) Fail("key generation failed");

    CertPtr cert(X509_new());
    // The field counts from zero: 2 means version 3, the one that allows extensions.
    X509_set_version(cert.get(), 2);
    // A random 64-bit serial: two certificates of one issuer must never share one.
    unsigned char serialBytes[8];
    if (RAND_bytes(serialBytes, sizeof serialBytes) != 1) Fail("no randomness");
    // With the top bit clear the encoded integer needs no leading zero byte, so the serial fits in
    // eight bytes.
    serialBytes[0] &= 0x7f;
    std::unique_ptr<BIGNUM, Deleter<BIGNUM, BN_free>> serial(BN_bin2bn(serialBytes, sizeof serialBytes, nullptr));
    BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(cert.get()));
    // Valid from an hour ago, so a client whose clock runs a little behind still accepts a
    // certificate made just now.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60 * 60);
    // The cast comes first, so the product is computed as long: 825 days give 71,280,000 seconds.
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), static_cast<long>(request.validDays) * 24 * 60 * 60);
    X509_set_pubkey(cert.get(), key.get());

    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Sky Volley"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(request.commonName.c_str()), -1, -1, 0);

    KeyPtr issuerKey;
    CertPtr issuerCert;
    // signer and signingKey only borrow. The issuer's owning pointers are declared outside the if
    // so that they live until the signing.
    X509* signer = cert.get();
    EVP_PKEY* signingKey = key.get();
    if (issuer) {
        issuerKey = ReadKey(issuer->keyPem);
        issuerCert = ReadCert(issuer->certificatePem);
        signer = issuerCert.get();
        signingKey = issuerKey.get();
    }
    // Must follow the subject entries: a self-signed certificate copies its own name here, which
    // would otherwise be empty.
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));

    std::string names;
    for (const std::string& dns : request.dnsNames) names += (names.empty() ? "" : ",") + ("DNS:" + dns);
    for (const std::string& ip : request.ipAddresses) names += (names.empty() ? "" : ",") + ("IP:" + ip);
    // A self-signed certificate is its own trust anchor, so it is marked as an authority too.
    const bool authority = request.isAuthority || !issuer;
    AddExtension(cert.get(), signer, NID_basic_constraints, authority ? "CA:TRUE" : "CA:FALSE");
    AddExtension(cert.get(), signer, NID_key_usage,
                 request.isAuthority ? "critical,keyCertSign,cRLSign,digitalSignature"
                                     : (authority ? "critical,digitalSignature,keyCertSign" : "critical,digitalSignature"));
    if (!request.isAuthority) AddExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
    // OpenSSL derives this identifier from the public key, so the key must already be set.
    AddExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
    if (!names.empty()) AddExtension(cert.get(), signer, NID_subject_alt_name, names);

    if (X509_sign(cert.get(), signingKey, EVP_sha256()) == 0) Fail("signing failed");

    KeyAndCertificate result;
    BioPtr keyBio(BIO_new(BIO_s_mem()));
    if (PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        Fail("key encoding failed");
    result.keyPem = BioText(keyBio.get());
    BioPtr certBio(BIO_new(BIO_s_mem()));
    if (PEM_write_bio_X509(certBio.get(), cert.get()) != 1) Fail("certificate encoding failed");
    result.certificatePem = BioText(certBio.get());
    return result;
}

void WriteCertificateFiles(const KeyAndCertificate& pair, const std::filesystem::path& certificateFile,
                           const std::filesystem::path& keyFile) {
    // The text goes to a temporary name that is renamed over the target, so a reader finds the old
    // file or the complete new one. The inner block closes the stream before the rename.
    const auto write = [](const std::filesystem::path& file, const std::string& text, bool secret) {
        if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
        const std::filesystem::path temporary = file.string() + ".tmp";
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            if (!out) throw std::runtime_error("cannot write " + temporary.string());
            // The mode is narrowed while the file is still empty, before the key's text goes in.
            if (secret) ::chmod(temporary.c_str(), 0600);
            out << text;
            out.flush();
            // Tested after the flush, since a full disk may show only once the buffer is written
            // out.
            if (!out) throw std::runtime_error("cannot write " + temporary.string());
        }
        std::filesystem::rename(temporary, file);
    };
    write(keyFile, pair.keyPem, true);
    write(certificateFile, pair.certificatePem, false);
}

}  // namespace volleyserver
