/* Key transport of a content key to the context's key: the RFC 4357
 * structure (GOST_KEY_TRANSPORT) or the KExp15 one (PSKeyTransport_gost). */
#include <string.h>

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/rand.h>
#include <openssl/x509.h>

#include "engine/crypto/ec.h"
#include "engine/engine_errors.h"
#include "engine/orig/gost_asn1.h"
#include "engine/orig/gost_pmeth.h"
#include "engine/orig/gost_pmeth_internal.h"
#include "engine/orig/gost_pmeth_wraps.h"

/* The RFC 4357 branch also uses this buffer: encrypted key in bytes 0 to 31, MAC in bytes 32 to
   35. The size query also encodes this many zero bytes as the export. */
#define WRAPPED_MAX 48 /* the largest KExp15 export (Kuznyechik) */

/* Uses the same NIDs as is_keg_transport, so the KEG derivation and the KExp15 format always go
   together. */
static int is_kexp15(int transport_nid)
{
    return transport_nid == NID_kuznyechik_ctr || transport_nid == NID_magma_ctr;
}

/* Returns Magma for NID_magma_ctr and Kuznyechik for any other NID. Both callers reach it only for
   the two KExp15 NIDs. */
static int kexp15_alg(int transport_nid)
{
    return transport_nid == NID_magma_ctr ? (int)ZV_CRYPT_ALG_MAGMA : (int)ZV_CRYPT_ALG_KUZNYECHIK;
}

/* S-box set of the RFC 4357 wrap: CryptoPro A for a 2001 recipient key. */
static int transport_sbox(const EVP_PKEY *recipient)
{
    /* Any other recipient key type gets the TC26 parameter set Z. */
    return EVP_PKEY_get_base_id(recipient) == NID_id_GostR3410_2001
               ? NID_id_Gost28147_89_CryptoPro_A_ParamSet
               : NID_id_tc26_gost_28147_param_Z;
}

/* Overwrites the buffer with random bytes, falling back to zeroing when RAND_bytes fails. */
static void scrub(void *buf, size_t len)
{
    if (RAND_bytes(buf, (int)len) != 1)
        OPENSSL_cleanse(buf, len);
}

/* Fixed sizes are copied: an 8-byte UKM, a 4-byte MAC and a 32-byte encrypted key, so callers must
   supply at least that many bytes. The ephemeral key is left out when it is NULL, as it is with a
   static sender key. */
static GOST_KEY_TRANSPORT *make_gkt(const unsigned char *ukm, const unsigned char *mac,
                                    const unsigned char *enc_key, EVP_PKEY *ephemeral, int sbox)
{
    GOST_KEY_TRANSPORT *gkt = GOST_KEY_TRANSPORT_new();
    if (gkt == NULL) {
        ZV_ENG_RAISE(ERR_R_MALLOC_FAILURE);
        return NULL;
    }
    /* The default cipher object is freed before the S-box OID replaces it, so it is not leaked. */
    ASN1_OBJECT_free(gkt->key_agreement_info->cipher);
    gkt->key_agreement_info->cipher = OBJ_nid2obj(sbox);
    if (!ASN1_OCTET_STRING_set(gkt->key_agreement_info->eph_iv, ukm, 8) ||
        !ASN1_OCTET_STRING_set(gkt->key_info->imit, mac, 4) ||
        !ASN1_OCTET_STRING_set(gkt->key_info->encrypted_key, enc_key, 32) ||
        (ephemeral != NULL && !X509_PUBKEY_set(&gkt->key_agreement_info->ephem_key, ephemeral))) {
        ZV_ENG_RAISE(ERR_R_INTERNAL_ERROR);
        GOST_KEY_TRANSPORT_free(gkt);
        return NULL;
    }
    return gkt;
}

/* Copies a 32-byte UKM and exp_len export bytes. The sender's public key is always included. */
static PSKeyTransport_gost *make_pst(const unsigned char *ukm, const unsigned char *exp,
                                     size_t exp_len, EVP_PKEY *sender)
{
    PSKeyTransport_gost *pst = PSKeyTransport_gost_new();
    if (pst == NULL) {
        ZV_ENG_RAISE(ERR_R_MALLOC_FAILURE);
        return NULL;
    }
    /* The UKM field can be absent after _new, so it is created here before being set. */
    if (pst->ukm == NULL)
        pst->ukm = ASN1_OCTET_STRING_new();
    if (pst->ukm == NULL || !ASN1_OCTET_STRING_set(pst->ukm, ukm, 32) ||
        !ASN1_OCTET_STRING_set(pst->psexp, exp, (int)exp_len) ||
        !X509_PUBKEY_set(&pst->ephem_key, sender)) {
        ZV_ENG_RAISE(ERR_R_INTERNAL_ERROR);
        PSKeyTransport_gost_free(pst);
        return NULL;
    }
    return pst;
}

/* DER of value, of ASN.1 type it, into out (never beyond *outlen); 1 when
 * non-empty. */
static int encode_der(const void *value, const ASN1_ITEM *it, unsigned char *out, size_t *outlen)
{
    /* The first call measures the DER without writing it. The second call, made only when out is
       given and has room, writes the encoding. */
    const int len = ASN1_item_i2d((const ASN1_VALUE *)value, NULL, it);
    if (len <= 0)
        return 0;
    if (out != NULL) {
        if (*outlen < (size_t)len) {
            ZV_ENG_RAISE(ZV_ENG_R_BUFFER_TOO_SMALL);
            return 0;
        }
        unsigned char *p = out;
        ASN1_item_i2d((const ASN1_VALUE *)value, &p, it);
    }
    *outlen = (size_t)len;
    return 1;
}

static int encode_gkt(const GOST_KEY_TRANSPORT *gkt, unsigned char *out, size_t *outlen)
{
    return encode_der(gkt, ASN1_ITEM_rptr(GOST_KEY_TRANSPORT), out, outlen);
}

static int encode_pst(const PSKeyTransport_gost *pst, unsigned char *out, size_t *outlen)
{
    return encode_der(pst, ASN1_ITEM_rptr(PSKeyTransport_gost), out, outlen);
}

/* The encoded size, computed from a structure of zero bytes. */
static int encrypt_length(const gost_ec_pkey_ctx *data, EVP_PKEY *recipient, int has_static,
                          size_t *outlen)
{
    /* Zero bytes fill the UKM, MAC, key and export; the DER length depends on their fixed lengths,
       not their contents. The ephemeral slot follows zv_eng_encrypt's choice and stays empty when
       the sender key is static. A Magma export is shorter than WRAPPED_MAX, so its reported size
       can exceed the final encoding. */
    static const unsigned char zeros[WRAPPED_MAX] = {0};
    int ok = 0;
    if (is_kexp15(data->transport_nid)) {
        PSKeyTransport_gost *pst = make_pst(zeros, zeros, WRAPPED_MAX, recipient);
        ok = pst != NULL && encode_pst(pst, NULL, outlen);
        PSKeyTransport_gost_free(pst);
    } else {
        GOST_KEY_TRANSPORT *gkt = make_gkt(zeros, zeros, zeros, has_static ? NULL : recipient,
                                           transport_sbox(recipient));
        ok = gkt != NULL && encode_gkt(gkt, NULL, outlen);
        GOST_KEY_TRANSPORT_free(gkt);
    }
    /* An encoding of length zero also counts as failure. */
    return ok && *outlen != 0;
}

/* A fresh key pair on the recipient's parameters. */
static EVP_PKEY *make_ephemeral(EVP_PKEY *recipient)
{
    /* Copies the recipient's parameters before the keygen, so the shared secret is computed on a
       single curve. Every failure frees the partial key. */
    EVP_PKEY *eph = EVP_PKEY_new();
    if (eph == NULL) {
        ZV_ENG_RAISE(ERR_R_MALLOC_FAILURE);
        return NULL;
    }
    if (!EVP_PKEY_copy_parameters(eph, recipient)) {
        ZV_ENG_RAISE(ERR_R_INTERNAL_ERROR);
        EVP_PKEY_free(eph);
        return NULL;
    }
    if (!zv_eng_ec_keygen(zv_eng_pkey_ec(eph))) {
        EVP_PKEY_free(eph);
        return NULL;
    }
    return eph;
}

/* The transport's UKM: the context's when set (it must have the variant's
 * length), else fresh random bytes. */
static int take_ukm(const gost_ec_pkey_ctx *data, unsigned char *ukm, size_t len)
{
    /* A UKM set on the context must match exactly: 8 bytes for RFC 4357, 32 for KExp15. It is
       neither truncated nor padded. */
    if (data->ukm != NULL) {
        if (data->ukm_len != len) {
            ZV_ENG_RAISE(ZV_ENG_R_WRONG_UKM_LEN);
            return 0;
        }
        memcpy(ukm, data->ukm, len);
        return 1;
    }
    if (RAND_bytes(ukm, (int)len) != 1) {
        ZV_ENG_RAISE(ERR_R_INTERNAL_ERROR);
        return 0;
    }
    return 1;
}

/* With out NULL it returns only the encoded size. Otherwise the sender is the context's peer key,
   which must hold a private key, or a fresh ephemeral pair. The recipient's public key is encoded,
   a UKM is chosen, and the sender key object wraps the content key. The result is built as a
   PSKeyTransport_gost or a GOST_KEY_TRANSPORT and DER-encoded into out. It returns 1 on success, 0
   or -1 on failure. */
int zv_eng_encrypt(EVP_PKEY_CTX *ctx, unsigned char *out, size_t *outlen, const unsigned char *in,
                   size_t in_len)
{
    if (ctx == NULL || in == NULL || outlen == NULL) {
        ZV_ENG_RAISE(ERR_R_PASSED_NULL_PARAMETER);
        return 0;
    }
    const gost_ec_pkey_ctx *data = EVP_PKEY_CTX_get_data(ctx);
    EVP_PKEY *recipient = EVP_PKEY_CTX_get0_pkey(ctx);
    EVP_PKEY *sender_static = EVP_PKEY_CTX_get0_peerkey(ctx);
    if (data == NULL || recipient == NULL) {
        ZV_ENG_RAISE(ZV_ENG_R_WRONG_CONTEXT);
        return 0;
    }
    const int kexp15 = is_kexp15(data->transport_nid);
    if (out == NULL)
        return encrypt_length(data, recipient, sender_static != NULL, outlen);

    EVP_PKEY *ephemeral = NULL;
    EVP_PKEY *sender = sender_static;
    if (sender_static != NULL) {
        const EC_KEY *ec = zv_eng_pkey_ec(sender_static);
        /* A static sender key without a private part cannot wrap, so the call returns -1. */
        if (ec == NULL || EC_KEY_get0_private_key(ec) == NULL) {
            ZV_ENG_RAISE(ZV_ENG_R_FUNCTION_NOT_PERMITTED);
            return -1;
        }
    } else {
        ephemeral = make_ephemeral(recipient);
        if (ephemeral == NULL)
            return -1;
        sender = ephemeral;
    }

    unsigned char wrapped[WRAPPED_MAX];
    memset(wrapped, 0, sizeof(wrapped));
    unsigned char peer[128];
    size_t peer_len = sizeof(peer);
    unsigned char ukm[32];
    int ret = -1;
    const zv_eng_ec_key sender_obj = zv_eng_pkey_get_ec_key(sender);
    if (sender_obj.rec == NULL) {
        ZV_ENG_RAISE(ERR_R_INTERNAL_ERROR);
    } else if (!zv_eng_public_key_to_buf(zv_eng_pkey_ec(recipient), peer, &peer_len)) {
        ZV_ENG_RAISE(ERR_R_INTERNAL_ERROR);
    } else if (!take_ukm(data, ukm, kexp15 ? 32 : 8)) {
        ret = data->ukm == NULL ? 0 : -1; /* random failure: 0, refused UKM: -1 */
    } else if (kexp15) {
        size_t exp_len = sizeof(wrapped);
        PSKeyTransport_gost *pst = NULL;
        if (!zv_eng_encrypt_key_kexp15(&sender_obj, kexp15_alg(data->transport_nid), peer,
                                       peer_len, ukm, 32, in, in_len, wrapped, &exp_len)) {
            ZV_ENG_RAISE(ERR_R_INTERNAL_ERROR);
        } else if ((pst = make_pst(ukm, wrapped, exp_len, sender)) != NULL) {
            ret = encode_pst(pst, out, outlen) ? 1 : 0;
        }
        PSKeyTransport_gost_free(pst);
    } else {
        const int sbox = transport_sbox(recipient);
        /* The MAC sits right after the 32 encrypted-key bytes, so scrubbing wrapped wipes both. */
        unsigned char *mac = wrapped + 32;
        GOST_KEY_TRANSPORT *gkt = NULL;
        if (!zv_eng_encrypt_key_4357(&sender_obj, sbox, peer, peer_len, ukm, 8, in, in_len, mac, 4,
                                     wrapped, 32)) {
            ZV_ENG_RAISE(ERR_R_INTERNAL_ERROR);
        } else if ((gkt = make_gkt(ukm, mac, wrapped, ephemeral, sbox)) != NULL) {
            ret = encode_gkt(gkt, out, outlen) ? 1 : 0;
        }
        GOST_KEY_TRANSPORT_free(gkt);
    }
    /* Every path after the sender choice arrives here. Scrubbing the buffer and freeing a NULL
       ephemeral are both harmless. */
    scrub(wrapped, sizeof(wrapped));
    EVP_PKEY_free(ephemeral);
    return ret;
}

/* What a parsed transport hands to the unwrap. */
typedef struct transport_view {
    EVP_PKEY *sender;         /* the ephemeral key when present; owned */
    const unsigned char *ukm; /* 8 (RFC 4357) or 32 (KExp15) bytes */
    /* Only parse_gkt sets mac; for KExp15 it stays NULL from the memset. */
    const unsigned char *mac;
    const unsigned char *wrapped;
    size_t wrapped_len;
    /* Set only for RFC 4357 transports, from the cipher OID; NID_undef when the OID is unknown. */
    int sbox_nid;
} transport_view;

/* Checks the MAC, UKM and key lengths (4, 8 and 32) before any pointer is handed out. The view
   points into gkt, so gkt must outlive the unwrap. */
static GOST_KEY_TRANSPORT *parse_gkt(const unsigned char *in, size_t len, transport_view *v)
{
    const unsigned char *p = in;
    GOST_KEY_TRANSPORT *gkt = d2i_GOST_KEY_TRANSPORT(NULL, &p, (long)len);
    if (gkt == NULL) {
        ZV_ENG_RAISE(ERR_R_INTERNAL_ERROR);
        return NULL;
    }
    int reason = 0;
    if (ASN1_STRING_length(gkt->key_info->imit) != 4)
        reason = ZV_ENG_R_WRONG_MAC_LEN;
    else if (ASN1_STRING_length(gkt->key_agreement_info->eph_iv) != 8)
        reason = ZV_ENG_R_WRONG_UKM_LEN;
    else if (ASN1_STRING_length(gkt->key_info->encrypted_key) != 32)
        reason = ZV_ENG_R_WRONG_KEY_LEN;
    if (reason != 0) {
        ZV_ENG_RAISE(reason);
        GOST_KEY_TRANSPORT_free(gkt);
        return NULL;
    }
    /* X509_PUBKEY_get returns a counted reference, which zv_eng_decrypt frees at the end. */
    v->sender = gkt->key_agreement_info->ephem_key != NULL
                    ? X509_PUBKEY_get(gkt->key_agreement_info->ephem_key)
                    : NULL;
    v->ukm = ASN1_STRING_get0_data(gkt->key_agreement_info->eph_iv);
    v->mac = ASN1_STRING_get0_data(gkt->key_info->imit);
    v->wrapped = ASN1_STRING_get0_data(gkt->key_info->encrypted_key);
    v->wrapped_len = 32;
    v->sbox_nid = OBJ_obj2nid(gkt->key_agreement_info->cipher);
    return gkt;
}

/* Only the UKM length is checked here; the export length is passed on as parsed and is checked by
   kimp15. */
static PSKeyTransport_gost *parse_pst(const unsigned char *in, size_t len, transport_view *v)
{
    const unsigned char *p = in;
    PSKeyTransport_gost *pst = d2i_PSKeyTransport_gost(NULL, &p, (long)len);
    if (pst == NULL) {
        ZV_ENG_RAISE(ERR_R_INTERNAL_ERROR);
        return NULL;
    }
    if (pst->ukm == NULL || ASN1_STRING_length(pst->ukm) != 32) {
        ZV_ENG_RAISE(ZV_ENG_R_WRONG_UKM_LEN);
        PSKeyTransport_gost_free(pst);
        return NULL;
    }
    v->sender = pst->ephem_key != NULL ? X509_PUBKEY_get(pst->ephem_key) : NULL;
    v->ukm = ASN1_STRING_get0_data(pst->ukm);
    v->wrapped = ASN1_STRING_get0_data(pst->psexp);
    v->wrapped_len = (size_t)ASN1_STRING_length(pst->psexp);
    return pst;
}

/* The result is always 32 bytes, and a size query answers before the context is checked.
   transport_nid picks the parser: NID_id_Gost28147_89 selects RFC 4357, the two KExp15 NIDs select
   PSKeyTransport_gost, and any other value is a wrong context. */
int zv_eng_decrypt(EVP_PKEY_CTX *ctx, unsigned char *out, size_t *outlen, const unsigned char *in,
                   size_t in_len)
{
    if (ctx == NULL || in == NULL || outlen == NULL) {
        ZV_ENG_RAISE(ERR_R_PASSED_NULL_PARAMETER);
        return 0;
    }
    if (out == NULL) {
        *outlen = 32;
        return 1;
    }
    if (*outlen < 32) {
        ZV_ENG_RAISE(ZV_ENG_R_BUFFER_TOO_SMALL);
        return 0;
    }
    *outlen = 32;

    const gost_ec_pkey_ctx *data = EVP_PKEY_CTX_get_data(ctx);
    EVP_PKEY *own = EVP_PKEY_CTX_get0_pkey(ctx);
    const int transport = data != NULL ? data->transport_nid : NID_undef;
    if (own == NULL || (transport != NID_id_Gost28147_89 && !is_kexp15(transport))) {
        ZV_ENG_RAISE(ZV_ENG_R_WRONG_CONTEXT);
        return 0;
    }
    const zv_eng_ec_key obj = zv_eng_pkey_get_ec_key(own);
    if (obj.rec == NULL)
        return 0;

    transport_view v;
    memset(&v, 0, sizeof(v));
    GOST_KEY_TRANSPORT *gkt = NULL;
    PSKeyTransport_gost *pst = NULL;
    if (transport == NID_id_Gost28147_89)
        gkt = parse_gkt(in, in_len, &v);
    else
        pst = parse_pst(in, in_len, &v);
    if (gkt == NULL && pst == NULL) {
        ZV_ENG_RAISE(ZV_ENG_R_ERROR_PARSING_KEY_TRANSPORT_INFO);
        return 0;
    }

    int ret = 0;
    /* When the transport carries no sender key, the context's peer key is used once the
       EVP_PKEY_CTRL_PEER_KEY control accepts it. The extra reference taken balances the common
       free below. */
    if (v.sender == NULL) {
        EVP_PKEY *peer = EVP_PKEY_CTX_get0_peerkey(ctx);
        if (peer == NULL)
            ZV_ENG_RAISE(ZV_ENG_R_NO_PEER_KEY);
        else if (EVP_PKEY_CTX_ctrl(ctx, -1, -1, EVP_PKEY_CTRL_PEER_KEY, 3, NULL) > 0 &&
                 EVP_PKEY_up_ref(peer))
            v.sender = peer;
    }
    unsigned char sender_pub[128];
    size_t sender_len = sizeof(sender_pub);
    if (v.sender != NULL &&
        zv_eng_public_key_to_buf(zv_eng_pkey_ec(v.sender), sender_pub, &sender_len)) {
        if (gkt != NULL) {
            /* An unknown cipher OID leaves no S-box to unwrap with, so ret stays 0. */
            if (v.sbox_nid == NID_undef)
                ZV_ENG_RAISE(ZV_ENG_R_INVALID_CIPHER_PARAM_OID);
            else
                ret = zv_eng_decrypt_key_4357(&obj, v.sbox_nid, sender_pub, sender_len, v.ukm, 8,
                                              v.mac, v.wrapped, out, 32);
        } else {
            ret = zv_eng_decrypt_key_kimp15(&obj, kexp15_alg(transport), sender_pub, sender_len,
                                            v.ukm, 32, v.wrapped, v.wrapped_len, out, 32);
        }
    }
    /* v.sender holds a reference from either source, parsed or peer, so one free covers both. */
    EVP_PKEY_free(v.sender);
    GOST_KEY_TRANSPORT_free(gkt);
    PSKeyTransport_gost_free(pst);
    return ret;
}
