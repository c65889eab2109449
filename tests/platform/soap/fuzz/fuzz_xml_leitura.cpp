// The XML reader of SOAP replies on any bytes. The first byte picks the caps (its high bits)
// and the length of the HTTP charset that follows it (its low bits); the rest is the document.
// A document is either refused with the reader's own error or read into a tree that keeps
// every cap, whose child lists have the sizes the scan before parsing counted, that the default
// caps read the same, and that the writer gives back as a document read into the same tree.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/soap/remotable.h"
#include "platform/soap/soap_errors.h"
#include "platform/soap/xml_tree.h"

namespace {

struct TTetos {
    int Profundidade;
    qint64 Elementos, Atributos;
};

// Small caps, at and around the edges, so that refusals are reached by short inputs.
constexpr TTetos kTetos[8] = {{1, 1, 0},    {2, 3, 1},     {4, 8, 4},      {8, 16, 8},
                              {12, 48, 24}, {16, 100, 64}, {32, 400, 200}, {512, 4096, 4096}};

// Any finding stops the run with what broke.
[[noreturn]] void Falha(const char* oque) {
    std::fprintf(stderr, "fuzz_xml_leitura: %s\n", oque);
    std::abort();
}

struct TContagem {
    qint64 Elementos = 0, Atributos = 0;
    int Profundidade = 0;
};

void Contar(const soap::TXmlNode& n, int nivel, TContagem& c) {
    ++c.Elementos;
    c.Atributos += qint64(n.Attrs.size());
    if (nivel > c.Profundidade) c.Profundidade = nivel;
    if (n.Attrs.size() > 64) Falha("um elemento lido com mais de 64 atributos");
    // Each child list is made at the size the scan before parsing counted: the scan and the
    // parser saw the same elements.
    if (n.Children.capacity() != n.Children.size()) Falha("a varredura contou outros filhos");
    for (const auto& f : n.Children) Contar(f, nivel + 1, c);
}

// The same tree. types: whether the resolved type marks count (they depend on the prefixes
// in scope, which the writer chooses anew). A text beside child elements is not written.
bool Iguais(const soap::TXmlNode& a, const soap::TXmlNode& b, bool tipos) {
    if (a.Ns != b.Ns || a.Name != b.Name || a.Children.size() != b.Children.size()) return false;
    if (a.Attrs.size() != b.Attrs.size()) return false;
    for (std::size_t i = 0; i < a.Attrs.size(); ++i)
        if (a.Attrs[i].Ns != b.Attrs[i].Ns || a.Attrs[i].Name != b.Attrs[i].Name ||
            a.Attrs[i].Value != b.Attrs[i].Value)
            return false;
    if (tipos) {
        if (a.Text != b.Text || bool(a.Types) != bool(b.Types)) return false;
        if (a.Types && !(*a.Types == *b.Types)) return false;
    } else if (a.Children.empty() && a.Text != b.Text) {
        return false;
    }
    for (std::size_t i = 0; i < a.Children.size(); ++i)
        if (!Iguais(a.Children[i], b.Children[i], tipos)) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    if (tamanho == 0) return 0;
    const TTetos& tetos = kTetos[dados[0] >> 5];
    const std::size_t tamanhoCharset = std::min<std::size_t>(dados[0] & 31, tamanho - 1);
    const QByteArray charset(reinterpret_cast<const char*>(dados + 1), qsizetype(tamanhoCharset));
    const QByteArray documento(reinterpret_cast<const char*>(dados + 1 + tamanhoCharset),
                               qsizetype(tamanho - 1 - tamanhoCharset));

    soap::TXmlLimits limites;
    limites.MaxDepth = tetos.Profundidade;
    limites.MaxElements = tetos.Elementos;
    limites.MaxAttributes = tetos.Atributos;
    soap::TXmlNode arvore;
    try {
        arvore = soap::ParseXml(documento, charset, limites);
    } catch (const soap::ESOAPReplyError& e) {
        if (!e.Message().startsWith(QStringLiteral("Resposta SOAP ")))
            Falha("recusa sem a mensagem do leitor");
        return 0;
    }

    TContagem c;
    Contar(arvore, 1, c);
    if (c.Elementos > tetos.Elementos) Falha("mais elementos que o teto");
    if (c.Atributos > tetos.Atributos) Falha("mais atributos que o teto");
    if (c.Profundidade > tetos.Profundidade) Falha("mais fundo que o teto");

    // The caps only refuse: with the default ones the same document gives the same tree.
    try {
        if (!Iguais(soap::ParseXml(documento, charset), arvore, true))
            Falha("os tetos mudaram a árvore lida");
    } catch (const soap::ESOAPReplyError&) {
        Falha("recusado com os tetos padrão, lido com tetos menores");
    }

    // What was read can be written again (an xmlDocument value goes back in requests) and reads
    // into the same tree.
    QByteArray escrito;
    try {
        escrito = soap::TXMLDocument(arvore).XML().toUtf8();
    } catch (const soap::ESOAPError&) {
        Falha("o escritor recusou uma árvore lida");
    }
    try {
        if (!Iguais(soap::ParseXml(escrito, {}, 1024), arvore, false))
            Falha("a árvore escrita e lida de novo é outra");
    } catch (const soap::ESOAPReplyError& e) {
        std::fprintf(stderr, "%s\n%s\n", escrito.constData(), qPrintable(e.Message()));
        Falha("o escritor fez um documento que o leitor recusa");
    }
    return 0;
}
