// Labels of the certificate extensions and of the words inside their values.
#include "frontend/common/label_lookup.h"
#include "frontend/common/translation.h"

namespace Utils::Labels {

// Replaces eleven of the record's tables wholesale, each from a list of key to English message id
// run through translated(), so each label is in the locale current at the moment of the call; a
// second call rebuilds them all in whatever locale is current then.
void fillExtensionLabels(LabelTables& tables)
{
    // Keyed by the names of the nine key usage bits; a name missing here is simply absent from the
    // table, and what the display shows for it depends on which lookup of label_lookup.h the
    // reader uses.
    tables.keyUsageLabels = translated({
        {"digitalSignature", N_("Digital signature")},
        {"nonRepudiation", N_("Non repudiation")},
        {"keyEncipherment", N_("Key encipherment")},
        {"dataEncipherment", N_("Data encipherment")},
        {"keyAgreement", N_("Key agreement")},
        {"keyCertSign", N_("Key certificate signature")},
        {"cRLSign", N_("cRL signature")},
        {"encipherOnly", N_("Encipher only")},
        {"decipherOnly", N_("Decipher only")},
    });
    // The key usage period shows as two rows of its own. The issuer's
    // alternative name has a label like the subject's, so its row is named.
    tables.extensionLabels = translated({
        {"authorityKeyIdentifier", N_("Authority key identifier")},
        {"subjectKeyIdentifier", N_("Subject key identifier")},
        {"keyUsage", N_("Key usage")},
        {"certificatePolicies", N_("Certificate policies")},
        {"subjectAltName", N_("Subject alternative name")},
        {"issuerAltName", N_("Issuer alternative name")},
        {"basicConstraints", N_("Basic constraints")},
        {"extKeyUsage", N_("Extension key usage")},
        {"privateKeyUsageNotBefore", N_("Key is valid from")},
        {"privateKeyUsageNotAfter", N_("Key is valid until")},
        {"cRLDistributionPoints", N_("cRL distribution points")},
        {"identificationKind", N_("Identification kind")},
        {"subjectSignTool", N_("Subject sign tool")},
        {"issuerSignTool", N_("Issuer sign tool")},
        {"infoAccess", N_("Authority information access")},
    });
    // Labels for the three optional fields inside an authority key identifier value.
    tables.authorityKeyIdLabels = translated({
        {"keyIdentifier", N_("Key identifier")},
        {"certIssuer", N_("Certificate issuer")},
        {"certSerialNumber", N_("Certificate serial number")},
    });
    // Names of the general name choices. Each message id equals its key, so without a catalogue
    // entry the row shows the key name itself.
    tables.generalNameLabels = translated({
        {"otherName", N_("otherName")},
        {"rfc822Name", N_("rfc822Name")},
        {"dNSName", N_("dNSName")},
        {"x400Address", N_("x400Address")},
        {"directoryName", N_("directoryName")},
        {"ediPartyName", N_("ediPartyName")},
        {"uniformResourceIdentifier", N_("uniformResourceIdentifier")},
        {"iPAddress", N_("iPAddress")},
        {"registeredID", N_("registeredID")},
    });
    // Policy names, again with message ids equal to their keys: a translation can rename them, and
    // its absence leaves the key text.
    tables.policyLabels = translated({
        {"anyPolicy", N_("anyPolicy")},
        {"dsToolKc1", N_("dsToolKc1")},
        {"dsToolKc2", N_("dsToolKc2")},
        {"dsToolKc3", N_("dsToolKc3")},
        {"dsToolKv1", N_("dsToolKv1")},
        {"dsToolKv2", N_("dsToolKv2")},
        {"dsToolKa1", N_("dsToolKa1")},
    });
    // The two fields of a basic constraints value.
    tables.basicConstraintsLabels = translated({
        {"ca", N_("CA")},
        {"pathLenConstraint", N_("Path length constraint")},
    });
    // Keyed by the identification kind words found in the value; only the labels are translated.
    tables.identificationKindLabels = translated({
        {"personal", N_("With personal presence")},
        {"remoteCert", N_("By a valid qualified electronic signature")},
        {"remotePassport", N_("Passport with electronic carrier")},
        {"remoteSystem", N_("ESIA/EBS")},
    });
    // Labels for the four fields of the subject and issuer sign tool values. Both extensions read
    // this one table.
    tables.signToolLabels = translated({
        {"signTool", N_("Signature tool")},
        {"cATool", N_("CA tool")},
        {"signToolCert", N_("Signature tool certificate")},
        {"cAToolCert", N_("CA tool certificate")},
    });
    // Field names inside a CRL distribution point.
    tables.crlDistributionPointLabels = translated({
        {"distributionPoint", N_("Distribution point name")},
        {"fullName", N_("Full name")},
        {"nameRelativeToCRLIssuer", N_("Name relative to CRL issuer")},
        {"reasons", N_("Reasons")},
        {"cRLIssuer", N_("CRL issuer")},
    });
    // Revocation reason names. The last two keep their key spelling as message id, so they show
    // that way unless the catalogue has them.
    tables.crlReasonLabels = translated({
        {"unused", N_("Unused")},
        {"keyCompromise", N_("Key compromise")},
        {"cACompromise", N_("CA compromise")},
        {"affiliationChanged", N_("Affiliation changed")},
        {"superseded", N_("Superseded")},
        {"cessationOfOperation", N_("Cessation of operation")},
        {"certificateHold", N_("Certificate hold")},
        {"privilegeWithdrawn", N_("privilegeWithdrawn")},
        {"aACompromise", N_("aACompromise")},
    });
    // The two access kinds of the information access value.
    tables.infoAccessLabels = translated({
        {"networkAccess", N_("Network access")},
        {"caProviderAccess", N_("CA provider access")},
    });
}

} // namespace Utils::Labels
