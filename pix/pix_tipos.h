/*
 * Gives the client its shared vocabulary: plain enumerations, a compact set of scopes, and a pair
 * of functions between a charge status and its text. Zero means none for key type, version and
 * status, but is a real choice for environment and scope.
 */
#pragma once
// Enumerations of the PIX client (ordinal values from 0 in the order given).

#include <QString>
#include <cstdint>

namespace pix {

enum TPixCDAmbienteLoc { ambTeste, ambProducao, ambPreProducao };

enum TPIXTipoChave { tchNenhuma, tchEmail, tchCPF, tchCNPJ, tchCelular, tchAleatoria };

enum TPSPScope {
    scCobWrite,
    scCobRead,
    scCobVWrite,
    scCobVRead,
    scLoteCobVWrite,
    scLoteCobVRead,
    scPixWrite,
    scPixRead,
    scWebhookWrite,
    scWebhookRead,
    scPayloadLocationWrite,
    scPayloadLocationRead
};

// A set of scopes, one bit per ordinal.
class TPSPScopes {
public:
    constexpr TPSPScopes() = default;
    constexpr TPSPScopes(std::initializer_list<TPSPScope> scopes) {
        for (TPSPScope s : scopes) FBits |= Bit(s);
    }
    constexpr bool Contem(TPSPScope s) const { return FBits & Bit(s); }
    constexpr void Incluir(TPSPScope s) { FBits |= Bit(s); }
    constexpr void Excluir(TPSPScope s) { FBits &= ~Bit(s); }
    constexpr bool operator==(const TPSPScopes&) const = default;

private:
    // Scope n is bit n, so scCobRead (1) gives 2 and scPixRead (7) gives 128; the 32-bit word has
    // room for ordinals up to 31.
    static constexpr std::uint32_t Bit(TPSPScope s) { return 1u << static_cast<int>(s); }
    std::uint32_t FBits = 0;
};

enum TPIXAPIVersion {
    verNenhuma,
    verPropria,
    ver200,
    ver210,
    ver211,
    ver212,
    ver220,
    ver221,
    ver222,
    ver230,
    ver250,
    ver260,
    ver261,
    ver262
};

enum TPIXStatusCobranca {
    stcNENHUM,
    stcATIVA,
    stcCONCLUIDA,
    stcREMOVIDA_PELO_USUARIO_RECEBEDOR,
    stcREMOVIDA_PELO_PSP
};

// Credentials the Itaú provider may ask the host for.
enum TOpenSSLCredential { crePrivKey, creCertificate, crePFX, crePFXPassword };

QString StatusCobrancaParaTexto(TPIXStatusCobranca status);
// Text that matches no status comes back as stcNENHUM, whose own text is empty.
TPIXStatusCobranca TextoParaStatusCobranca(const QString& texto);

}  // namespace pix
