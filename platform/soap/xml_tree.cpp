#include "platform/soap/xml_tree.h"

#include <expat.h>

#include <QLocale>
#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/soap/soap_errors.h"

namespace soap {

const TXmlAttr* TXmlNode::Attr(const QString& ns, const QString& name) const {
    for (const auto& a : Attrs)
        if (a.Name == name && a.Ns == ns) return &a;
    return nullptr;
}

const QString& TXmlNode::Vazio() {
    static const QString vazio;
    return vazio;
}

bool TXmlNode::IsNil() const {
    const TXmlAttr* a = Attr(kXsiNs, QStringLiteral("nil"));
    if (!a) return false;
    const QString v = a->Value.trimmed();
    return v == QLatin1String("true") || v == QLatin1String("1");
}

namespace {

bool HasEncodingDeclaration(const QByteArray& bytes) {
    qsizetype start = 0;
    if (bytes.startsWith("\xEF\xBB\xBF")) return true;  // a BOM decides as well
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) return true;
    while (start < bytes.size() && (bytes[start] == ' ' || bytes[start] == '\n' ||
                                    bytes[start] == '\r' || bytes[start] == '\t'))
        ++start;
    if (bytes.mid(start, 5) != "<?xml") return false;
    const qsizetype end = bytes.indexOf("?>", start);
    return end > 0 && bytes.mid(start, end - start).contains("encoding");
}

ESOAPReplyError Malformed(qint64 line, qint64 column, const QString& what) {
    return ESOAPReplyError(
        QStringLiteral("Resposta SOAP inválida: XML malformado (linha %1, coluna "
                       "%2): %3")
            .arg(line)
            .arg(column)
            .arg(what));
}

using TScope = std::vector<std::pair<QString, QString>>;  // prefix, uri, innermost last

bool ResolveQName(const TScope& scope, const QString& qname, QString& uri, QString& local) {
    const QString value = qname.trimmed();
    const qsizetype colon = value.indexOf(QLatin1Char(':'));
    const QString prefix = colon < 0 ? QString() : value.left(colon);
    local = colon < 0 ? value : value.mid(colon + 1);
    if (local.isEmpty()) return false;
    if (prefix == QLatin1String("xml")) {
        uri = kXmlNs;
        return true;
    }
    for (auto s = scope.rbegin(); s != scope.rend(); ++s)
        if (s->first == prefix) {
            uri = s->second;
            return true;
        }
    if (prefix.isEmpty()) {  // no default namespace in scope
        uri.clear();
        return true;
    }
    return false;
}

// Attributes one element may carry. The XML reader checks each attribute against the ones before
// it, so a single tag with many thousands of them holds the caller for seconds; no service
// sends more than a few namespace declarations and type marks.
constexpr qsizetype kMaxAtributos = 64;

template <typename Char>
bool Em(const Char* p, qsizetype n, qsizetype i, const char* what) {
    for (; *what; ++what, ++i)
        if (i >= n || p[i] != static_cast<Char>(*what)) return false;
    return true;
}

// Where the character c next stands from `from`, or n.
template <typename Char>
qsizetype Proximo(const Char* p, qsizetype n, qsizetype from, char c) {
    if (from >= n) return n;
    if constexpr (sizeof(Char) == 1) {
        const void* r = std::memchr(p + from, c, std::size_t(n - from));
        return r ? static_cast<const Char*>(r) - p : n;
    } else {
        for (qsizetype i = from; i < n; ++i)
            if (p[i] == static_cast<Char>(c)) return i;
        return n;
    }
}

// Where `what` next starts from `from`, or n.
template <typename Char>
qsizetype Find(const Char* p, qsizetype n, qsizetype from, const char* what) {
    for (qsizetype i = Proximo(p, n, from, *what); i < n; i = Proximo(p, n, i + 1, *what))
        if (Em(p, n, i, what)) return i;
    return n;
}

ESOAPReplyError DtdRecusado() {
    return ESOAPReplyError(
        QStringLiteral("Resposta SOAP inválida: DTD e entidades externas não são aceitas"));
}

ESOAPReplyError GrandeDemais(qint64 limite, const char* oque) {
    return ESOAPReplyError(QStringLiteral("Resposta SOAP grande demais: mais de %1 %2")
                               .arg(QLocale(QLocale::Portuguese, QLocale::Brazil).toString(limite),
                                    QLatin1String(oque)));
}

// The characters that end a stretch of a start tag for the scan below.
bool Especial(unsigned c) { return c == '>' || c == '"' || c == '\'' || c == '='; }

// One pass over the text before parsing: refuses a document type declaration (any other "<!"
// than a comment or CDATA) before the XML reader spends time on its declarations, a start tag
// with more than kMaxAtributos attributes (an attribute is an '=' outside quotes), and a
// document over the caps on elements and attributes, at the first tag past them. Comments,
// CDATA and processing instructions are stepped over; the parser judges the rest.
// Returns how many child elements each element holds, by the order of its start tag, so that
// the reader gives each child list its size at once.
template <typename Char>
std::vector<std::uint32_t> PreExamina(const Char* p, qsizetype n, const TXmlLimits& limites) {
    static const auto especiais = [] {
        std::array<bool, 256> t{};
        for (unsigned c = 0; c < 256; ++c) t[c] = Especial(c);
        return t;
    }();
    // A tag takes some ten bytes at least: room for most documents at once.
    std::vector<std::uint32_t> filhos;
    filhos.reserve(std::size_t(std::min<qint64>(n / 8 + 16, limites.MaxElements + 1)));
    std::vector<std::uint32_t> abertos;  // the elements open at this point of the scan
    abertos.reserve(64);
    qint64 atributosNoTexto = 0;
    unsigned tags = 0;
    qsizetype i = 0;
    while ((i = Proximo(p, n, i, '<')) < n) {
        if (++tags % 65536 == 0 && limites.Deadline.hasExpired()) throw ReplyTimeout();
        const Char seguinte = i + 1 < n ? p[i + 1] : Char(0);
        if (seguinte == Char('!')) {
            if (Em(p, n, i, "<!--"))
                i = Find(p, n, i + 4, "-->") + 3;
            else if (Em(p, n, i, "<![CDATA["))
                i = Find(p, n, i + 9, "]]>") + 3;
            else
                throw DtdRecusado();
        } else if (seguinte == Char('?')) {
            i = Find(p, n, i + 2, "?>") + 2;
        } else if (seguinte == Char('/')) {
            if (!abertos.empty()) abertos.pop_back();
            i = Proximo(p, n, i + 2, '>');
        } else {
            if (qint64(filhos.size()) >= limites.MaxElements)
                throw GrandeDemais(limites.MaxElements, "elementos");
            if (!abertos.empty()) ++filhos[abertos.back()];
            const auto este = std::uint32_t(filhos.size());
            filhos.push_back(0);
            qsizetype atributos = 0;
            bool vazio = false;  // <a/>
            for (++i; i < n; ++i) {
                const auto c = static_cast<std::make_unsigned_t<Char>>(p[i]);
                if (c < 256 ? !especiais[c] : true) continue;
                if (c == '>') {
                    vazio = p[i - 1] == Char('/');
                    break;
                }
                if (c == '"' || c == '\'') {
                    i = Proximo(p, n, i + 1, char(c));  // to the closing quote
                } else if (++atributos > kMaxAtributos) {
                    throw ESOAPReplyError(
                        QStringLiteral("Resposta SOAP inválida: um elemento tem mais de %1 "
                                       "atributos")
                            .arg(kMaxAtributos));
                }
            }
            if ((atributosNoTexto += atributos) > limites.MaxAttributes)
                throw GrandeDemais(limites.MaxAttributes, "atributos");
            if (!vazio) abertos.push_back(este);
        }
    }
    return filhos;
}

// Text of the parser's UTF-8: a piece of text, a value, a name. QString::fromUtf8 drops a U+FEFF
// at the start as a byte order mark; here it is a character of the document, after a tag or a
// reference, and stays.
QString DeUtf8(const char* s, qsizetype n) {
    if (n >= 3 && s[0] == '\xEF' && s[1] == '\xBB' && s[2] == '\xBF') {
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
        return utf8(QByteArrayView(s, n));
    }
    return QString::fromUtf8(s, n);
}

QString DeUtf8(const char* s) { return DeUtf8(s, qsizetype(std::strlen(s))); }

// Expat gives a qualified name as namespace, this separator and local name. It is no XML
// character, so neither part can hold it.
constexpr char kSeparador = '\x01';

// Element and attribute names repeat from element to element, and so do namespace URIs: the
// first few dozen distinct ones are split and made into text once, and shared by the nodes.
class TNomes {
public:
    struct TNome {
        std::string Bruto;
        QString Ns, Local;
    };

    const TNome& Obter(const char* bruto) {
        const std::string_view nome(bruto);
        for (const auto& n : FNomes)
            if (n->Bruto.size() == nome.size() && n->Bruto == nome) return *n;
        auto novo = std::make_unique<TNome>();
        novo->Bruto = nome;
        if (const auto sep = nome.rfind(kSeparador); sep != std::string_view::npos) {
            novo->Ns = Uri(nome.substr(0, sep));
            novo->Local = DeUtf8(bruto + sep + 1, qsizetype(nome.size() - sep - 1));
        } else {
            novo->Local = DeUtf8(bruto, qsizetype(nome.size()));
        }
        if (FNomes.size() >= kMaximo) {
            FAvulso = std::move(novo);
            return *FAvulso;
        }
        return *FNomes.emplace_back(std::move(novo));
    }

    QString Uri(std::string_view uri) {
        for (const auto& [bruto, texto] : FUris)
            if (bruto == uri) return texto;
        QString texto = DeUtf8(uri.data(), qsizetype(uri.size()));
        if (FUris.size() < kMaximo) FUris.emplace_back(std::string(uri), texto);
        return texto;
    }

private:
    static constexpr std::size_t kMaximo = 64;
    std::vector<std::unique_ptr<TNome>> FNomes;
    std::unique_ptr<TNome> FAvulso;
    std::vector<std::pair<std::string, QString>> FUris;
};

// The resolved type marks of a document, one shared record for each distinct one.
class TTipos {
public:
    std::shared_ptr<const TXmlTypes> Obter(TXmlTypes&& tipos) {
        for (const auto& t : FTipos)
            if (*t == tipos) return t;
        auto novo = std::make_shared<const TXmlTypes>(std::move(tipos));
        if (FTipos.size() < kMaximo) FTipos.push_back(novo);
        return novo;
    }

private:
    static constexpr std::size_t kMaximo = 64;
    std::vector<std::shared_ptr<const TXmlTypes>> FTipos;
};

// Builds the tree from expat's events. Expat is C: a failure inside a handler stops the parser
// and is raised once it returns.
class TLeitor {
public:
    // filhos: how many children each element has, by the order of its start tag (the scan's).
    TLeitor(const TXmlLimits& limites, std::vector<std::uint32_t> filhos)
        : FLimites(limites), FFilhos(std::move(filhos)) {}

    // encoding: what the bytes are in, over any declaration; null: as they declare.
    TXmlNode Ler(const char* dados, qsizetype n, const char* encoding) {
        FParser = XML_ParserCreateNS(encoding, kSeparador);
        if (!FParser) throw std::bad_alloc();
        const std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> dono(FParser,
                                                                                XML_ParserFree);
        // No hash salt of ours: expat draws its own from the system for each parser.
        XML_SetUserData(FParser, this);
        XML_SetElementHandler(FParser, Inicio, Fim);
        XML_SetCharacterDataHandler(FParser, Texto);
        XML_SetStartNamespaceDeclHandler(FParser, InicioNs);
        XML_SetEndNamespaceDeclHandler(FParser, FimNs);
        XML_SetXmlDeclHandler(FParser, Declaracao);
        XML_SetStartDoctypeDeclHandler(FParser, Doctype);
        XML_SetEntityDeclHandler(FParser, Entidade);
        XML_SetUnknownEncodingHandler(FParser, Desconhecida, this);
        XML_SetParamEntityParsing(FParser, XML_PARAM_ENTITY_PARSING_NEVER);
        FDados = dados;
        FTamanho = n;
        // In pieces, the deadline looked at between them: a piece takes milliseconds at most.
        constexpr qsizetype kPedaco = 1 << 20;
        qsizetype feito = 0;
        do {
            if (FLimites.Deadline.hasExpired()) throw ReplyTimeout();
            const qsizetype pedaco = std::min(n - feito, kPedaco);
            const bool ultimo = feito + pedaco == n;
            if (XML_Parse(FParser, dados + feito, int(pedaco), ultimo) != XML_STATUS_OK) Falhou();
            feito += pedaco;
        } while (feito < n);
        return std::move(FRaiz);
    }

    // The encoding a document declared that expat does not know, if that is why it stopped.
    const std::string& Desconhecida() const { return FDesconhecida; }

private:
    [[noreturn]] void Falhou() {
        if (FErro) std::rethrow_exception(FErro);
        const XML_Error codigo = XML_GetErrorCode(FParser);
        const qint64 linha = qint64(XML_GetCurrentLineNumber(FParser));
        const qint64 coluna = qint64(XML_GetCurrentColumnNumber(FParser));
        if (codigo == XML_ERROR_UNKNOWN_ENCODING && !FDesconhecida.empty()) throw TDesconhecida();
        if (codigo == XML_ERROR_NO_ELEMENTS && !FTemRaiz)
            throw Malformed(linha, coluna, QStringLiteral("documento vazio"));
        if (codigo == XML_ERROR_JUNK_AFTER_DOC_ELEMENT) {
            const qsizetype i = qsizetype(XML_GetCurrentByteIndex(FParser));
            if (i >= 0 && i + 1 < FTamanho && FDados[i] == '<' && FDados[i + 1] != '!' &&
                FDados[i + 1] != '?')
                throw Malformed(linha, coluna, QStringLiteral("mais de um elemento raiz"));
        }
        throw Malformed(linha, coluna, QString::fromUtf8(XML_ErrorString(codigo)));
    }

    void Parar(std::exception_ptr erro) {
        if (!FErro) FErro = std::move(erro);
        XML_StopParser(FParser, XML_FALSE);
    }

    template <class F>
    static void Proteger(void* u, F&& f) {
        auto* l = static_cast<TLeitor*>(u);
        if (l->FErro) return;
        try {
            f(*l);
        } catch (...) {
            l->Parar(std::current_exception());
        }
    }

    static void XMLCALL Inicio(void* u, const XML_Char* nome, const XML_Char** atributos) {
        Proteger(u, [&](TLeitor& l) { l.Abrir(nome, atributos); });
    }

    void Abrir(const XML_Char* nome, const XML_Char** atributos) {
        if (static_cast<int>(FPilha.size()) >= FLimites.MaxDepth)
            throw Malformed(qint64(XML_GetCurrentLineNumber(FParser)),
                            qint64(XML_GetCurrentColumnNumber(FParser)),
                            QStringLiteral("aninhamento profundo demais"));
        // The scan refuses a document over the caps before this; these counts hold them
        // whatever it saw.
        if (++FElementos > FLimites.MaxElements)
            throw GrandeDemais(FLimites.MaxElements, "elementos");
        TXmlNode* node;
        if (FPilha.empty()) {
            FTemRaiz = true;
            node = &FRaiz;
        } else {
            node = &FPilha.back()->Children.emplace_back();
        }
        if (const auto ordem = std::size_t(FElementos - 1); ordem < FFilhos.size())
            node->Children.reserve(FFilhos[ordem]);
        const TNomes::TNome& n = FNomes.Obter(nome);
        node->Ns = n.Ns;
        node->Name = n.Local;
        const TXmlAttr* xsiType = nullptr;
        const TXmlAttr* arrayType = nullptr;
        if (atributos[0]) {
            qsizetype quantos = 0;
            while (atributos[2 * quantos]) ++quantos;
            if ((FAtributos += quantos) > FLimites.MaxAttributes)
                throw GrandeDemais(FLimites.MaxAttributes, "atributos");
            node->Attrs.reserve(quantos);
            for (const XML_Char** a = atributos; *a; a += 2) {
                const TNomes::TNome& an = FNomes.Obter(a[0]);
                const TXmlAttr& attr =
                    node->Attrs.emplace_back(TXmlAttr{an.Ns, an.Local, DeUtf8(a[1])});
                if (attr.Ns == kXsiNs && attr.Name == QLatin1String("type"))
                    xsiType = &attr;
                else if (attr.Ns == kSoapEncNs && attr.Name == QLatin1String("arrayType"))
                    arrayType = &attr;
            }
        }
        if (xsiType || arrayType) {
            TXmlTypes tipos;
            if (xsiType)
                tipos.HasXsiType =
                    ResolveQName(FEscopo, xsiType->Value, tipos.XsiTypeNs, tipos.XsiTypeName);
            if (arrayType) {
                QString v = arrayType->Value;
                const qsizetype bracket = v.indexOf(QLatin1Char('['));
                if (bracket >= 0) v.truncate(bracket);
                tipos.HasArrayType =
                    ResolveQName(FEscopo, v, tipos.ArrayTypeNs, tipos.ArrayTypeName);
            }
            node->Types = FTipos.Obter(std::move(tipos));
        }
        FPilha.push_back(node);
    }

    static void XMLCALL Fim(void* u, const XML_Char*) {
        Proteger(u, [](TLeitor& l) { l.FPilha.pop_back(); });
    }

    static void XMLCALL Texto(void* u, const XML_Char* s, int len) {
        Proteger(u, [&](TLeitor& l) {
            if (l.FPilha.empty()) return;
            QString& text = l.FPilha.back()->Text;
            if (text.isNull())
                text = DeUtf8(s, len);
            else
                text += DeUtf8(s, len);
        });
    }

    // Declarations of an element come before it starts and end after it ends.
    static void XMLCALL InicioNs(void* u, const XML_Char* prefixo, const XML_Char* uri) {
        Proteger(u, [&](TLeitor& l) {
            if (++l.FAtributos > l.FLimites.MaxAttributes)
                throw GrandeDemais(l.FLimites.MaxAttributes, "atributos");
            l.FEscopo.emplace_back(prefixo ? DeUtf8(prefixo) : QString(),
                                   uri ? l.FNomes.Uri(uri) : QString());
        });
    }

    static void XMLCALL FimNs(void* u, const XML_Char*) {
        Proteger(u, [](TLeitor& l) { l.FEscopo.pop_back(); });
    }

    // Expat reads any 1.x as 1.0; a reply in another version is not what it seems.
    static void XMLCALL Declaracao(void* u, const XML_Char* versao, const XML_Char*, int) {
        Proteger(u, [&](TLeitor& l) {
            if (versao && std::strcmp(versao, "1.0") != 0)
                throw Malformed(qint64(XML_GetCurrentLineNumber(l.FParser)),
                                qint64(XML_GetCurrentColumnNumber(l.FParser)),
                                QStringLiteral("versão %1 do XML não suportada")
                                    .arg(QString::fromUtf8(versao).left(10)));
        });
    }

    static void XMLCALL Doctype(void* u, const XML_Char*, const XML_Char*, const XML_Char*, int) {
        Proteger(u, [](TLeitor&) -> void { throw DtdRecusado(); });
    }

    static void XMLCALL Entidade(void* u, const XML_Char*, int, const XML_Char*, int,
                                 const XML_Char*, const XML_Char*, const XML_Char*,
                                 const XML_Char*) {
        Proteger(u, [](TLeitor&) -> void { throw DtdRecusado(); });
    }

    static int XMLCALL Desconhecida(void* u, const XML_Char* nome, XML_Encoding*) {
        try {
            static_cast<TLeitor*>(u)->FDesconhecida = nome;
        } catch (...) {
        }
        return XML_STATUS_ERROR;  // decoded by the caller, or refused
    }

public:
    struct TDesconhecida {};

private:
    const TXmlLimits& FLimites;
    std::vector<std::uint32_t> FFilhos;
    qint64 FElementos = 0;
    qint64 FAtributos = 0;
    XML_Parser FParser = nullptr;
    const char* FDados = nullptr;
    qsizetype FTamanho = 0;
    std::exception_ptr FErro;
    TNomes FNomes;
    TTipos FTipos;
    TXmlNode FRaiz;
    bool FTemRaiz = false;
    std::vector<TXmlNode*> FPilha;
    TScope FEscopo;
    std::string FDesconhecida;
};

TXmlNode Ler(const QByteArray& utf8, const char* encoding, const TXmlLimits& limites,
             std::vector<std::uint32_t> filhos) {
    return TLeitor(limites, std::move(filhos)).Ler(utf8.constData(), utf8.size(), encoding);
}

// A document decoded to text is parsed as UTF-8, whatever its declaration says.
TXmlNode LerTexto(const QString& text, const TXmlLimits& limites) {
    auto filhos = PreExamina(text.utf16(), text.size(), limites);
    return Ler(text.toUtf8(), "UTF-8", limites, std::move(filhos));
}

}  // namespace

TXmlNode ParseXml(const QByteArray& bytes, const QByteArray& charsetHint, int maxDepth) {
    TXmlLimits limites;
    limites.MaxDepth = maxDepth;
    return ParseXml(bytes, charsetHint, limites);
}

TXmlNode ParseXml(const QByteArray& bytes, const QByteArray& charsetHint,
                  const TXmlLimits& limites) {
    if (!charsetHint.isEmpty() && !HasEncodingDeclaration(bytes)) {
        QStringDecoder decoder(charsetHint.constData());
        if (decoder.isValid()) {
            const QString text = decoder(bytes);
            if (!decoder.hasError()) return LerTexto(text, limites);
        }
    }
    // Text in 16- or 32-bit units, with or without a byte order mark, is decoded and scanned as
    // such; every other encoding a service uses writes the markup characters as single bytes.
    const auto encoding = QStringConverter::encodingForData(bytes, u'<');
    if (encoding && *encoding != QStringConverter::Utf8 && *encoding != QStringConverter::Latin1) {
        QStringDecoder decoder(*encoding);
        return LerTexto(decoder(bytes), limites);
    }
    TLeitor leitor(limites, PreExamina(bytes.constData(), bytes.size(), limites));
    try {
        return leitor.Ler(bytes.constData(), bytes.size(), nullptr);
    } catch (const TLeitor::TDesconhecida&) {
    }
    // Expat reads UTF-8, UTF-16, ISO-8859-1 and US-ASCII; the other declared encodings
    // (windows-1252, ISO-8859-15, ...) are decoded here.
    QStringDecoder decoder(leitor.Desconhecida().c_str());
    const QString text = decoder.isValid() ? decoder(bytes) : QString();
    if (!decoder.isValid() || decoder.hasError())
        throw Malformed(1, 0,
                        QStringLiteral("codificação %1 não suportada")
                            .arg(QString::fromLatin1(leitor.Desconhecida().c_str()).left(40)));
    return LerTexto(text, limites);
}

// ---- writer

TXmlWriter::TXmlWriter(bool latin1) : FLatin1(latin1) { FOut.reserve(2048); }

const TXmlWriter::TPrefixo& TXmlWriter::PrefixOf(const QString& uri) {
    // The URIs come from the registrations: mostly the very same text as the last time.
    for (const TPrefixo& p : FPrefixos)
        if (p.Uri.constData() == uri.constData() && p.Uri.size() == uri.size()) return p;
    // xml:lang and the like keep their prefix, which is never declared.
    static const TPrefixo xml{kXmlNs, QStringLiteral("xml"), "xml"};
    if (uri == kXmlNs) return xml;
    for (const TPrefixo& p : FPrefixos)
        if (p.Uri == uri) return p;
    const QString prefix = QStringLiteral("NS%1").arg(FNext++);
    return FPrefixos.emplace_back(TPrefixo{uri, prefix, prefix.toStdString()});
}

QString TXmlWriter::Prefix(const QString& uri) { return PrefixOf(uri).Prefix; }

void TXmlWriter::DeclarePrefix(const QString& prefix, const QString& uri) {
    for (const TPrefixo& p : FPrefixos)
        if (p.Uri == uri) return;
    std::string bytes;
    Encoded(prefix, bytes);
    FPrefixos.push_back({uri, prefix, std::move(bytes)});
}

void TXmlWriter::CloseStartTag() {
    if (FStartOpen) {
        FOut += '>';
        FStartOpen = false;
    }
}

void TXmlWriter::Encoded(QStringView text, std::string& out) const {
    const qsizetype n = text.size();
    const char16_t* u = text.utf16();
    for (qsizetype i = 0; i < n; ++i)
        if (u[i] >= 0x80) {
            // what QString's own conversion makes of it, as the whole message used to be
            const QByteArray b = FLatin1 ? text.toLatin1() : text.toUtf8();
            out.append(b.constData(), std::size_t(b.size()));
            return;
        }
    const std::size_t at = out.size();
    out.resize(at + std::size_t(n));
    char* d = out.data() + at;
    for (qsizetype i = 0; i < n; ++i) d[i] = char(u[i]);
}

void TXmlWriter::StartElement(const QString& uri, const QString& name) {
    CloseStartTag();
    FOut += '<';
    const qsizetype inicio = qsizetype(FOut.size());
    if (!uri.isEmpty()) {
        FOut += PrefixOf(uri).Bytes;
        FOut += ':';
    }
    Raw(name);
    FStack.emplace_back(inicio, qsizetype(FOut.size()) - inicio);
    FStartOpen = true;
}

void TXmlWriter::Attribute(const QString& uri, const QString& name, const QString& value) {
    FOut += ' ';
    if (!uri.isEmpty()) {
        FOut += PrefixOf(uri).Bytes;
        FOut += ':';
    }
    Raw(name);
    FOut += "=\"";
    Escape(value, true);
    FOut += '"';
}

void TXmlWriter::QNameAttribute(const QString& uri, const QString& name, const QString& valueUri,
                                const QString& valueName, const QString& suffix) {
    const QString value =
        valueUri.isEmpty() ? valueName : Prefix(valueUri) + QLatin1Char(':') + valueName;
    Attribute(uri, name, value + suffix);
}

void TXmlWriter::Text(const QString& text) {
    if (text.isEmpty()) return;
    CloseStartTag();
    Escape(text, false);
}

void TXmlWriter::EndElement() {
    const auto [inicio, tamanho] = FStack.back();
    FStack.pop_back();
    if (FStartOpen) {
        FOut += "/>";
        FStartOpen = false;
        return;
    }
    FOut += "</";
    FOut.append(FOut, std::size_t(inicio), std::size_t(tamanho));
    FOut += '>';
}

void TXmlWriter::WriteNode(const TXmlNode& node) {
    StartElement(node.Ns, node.Name);
    for (const auto& a : node.Attrs) Attribute(a.Ns, a.Name, a.Value);
    if (!node.Children.empty()) {
        for (const auto& c : node.Children) WriteNode(c);
    } else {
        Text(node.Text);
    }
    EndElement();
}

void TXmlWriter::AppendDeclarations(QByteArray& out) const {
    std::string d;
    for (const TPrefixo& p : FPrefixos) {
        if (!d.empty()) d += ' ';
        d += "xmlns:";
        d += p.Bytes;
        d += "=\"";
        // As any attribute value: a line end or tab written as itself would read as a blank.
        static const std::pair<char, const char*> referencias[] = {{'&', "&amp;"},  {'"', "&quot;"},
                                                                   {'<', "&lt;"},   {'\r', "&#13;"},
                                                                   {'\n', "&#10;"}, {'\t', "&#9;"}};
        QString uri = p.Uri;
        for (const auto& [c, ref] : referencias)
            if (uri.contains(QLatin1Char(c))) uri.replace(QLatin1Char(c), QLatin1String(ref));
        Encoded(uri, d);
        d += '"';
    }
    out.append(d.data(), qsizetype(d.size()));
}

QString TXmlWriter::Declarations() const {
    QByteArray out;
    AppendDeclarations(out);
    return FLatin1 ? QString::fromLatin1(out) : QString::fromUtf8(out);
}

QString TXmlWriter::Result() const {
    const QByteArrayView b = Bytes();
    return FLatin1 ? QString::fromLatin1(b) : QString::fromUtf8(b);
}

void TXmlWriter::Escape(QStringView text, bool attribute) {
    const qsizetype n = text.size();
    const char16_t* u = text.utf16();
    FOut.reserve(FOut.size() + std::size_t(n));
    // Printable ASCII that needs no reference is copied a run at a time.
    qsizetype corrida = 0;
    const auto copiar = [&](qsizetype ate) {
        if (ate <= corrida) return;
        const std::size_t at = FOut.size();
        FOut.resize(at + std::size_t(ate - corrida));
        char* d = FOut.data() + at;
        for (qsizetype k = corrida; k < ate; ++k) *d++ = char(u[k]);
    };
    const auto referencia = [&](char32_t cp) {
        char buf[16];
        const int len = std::snprintf(buf, sizeof buf, "&#%u;", unsigned(cp));
        FOut.append(buf, std::size_t(len));
    };
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = u[i];
        if (c >= 0x20 && c < 0x7F && c != '&' && c != '<' && c != '>' && c != '"') continue;
        copiar(i);
        corrida = i + 1;
        char32_t cp = c;
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 < n && QChar::isLowSurrogate(u[i + 1])) {
                cp = QChar::surrogateToUcs4(c, u[i + 1]);
                ++i;
                corrida = i + 1;
            } else {
                cp = 0xFFFF;  // a lone surrogate: not representable
            }
        } else if (QChar::isLowSurrogate(c)) {
            cp = 0xFFFF;
        }
        const bool valid = cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
                           (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
        if (!valid)
            throw ESOAPError(QStringLiteral("Texto com caractere que o XML não admite (código %1)")
                                 .arg(static_cast<uint>(cp)));
        switch (cp) {
            case '&':
                FOut += "&amp;";
                continue;
            case '<':
                FOut += "&lt;";
                continue;
            case '>':
                FOut += "&gt;";
                continue;
            case '\r':
                FOut += "&#13;";
                continue;
            default:
                break;
        }
        if (attribute) {
            if (cp == '"') {
                FOut += "&quot;";
                continue;
            }
            if (cp == '\n') {
                FOut += "&#10;";
                continue;
            }
            if (cp == '\t') {
                FOut += "&#9;";
                continue;
            }
        }
        if (FLatin1) {
            if (cp > 0xFF)
                referencia(cp);
            else
                FOut += char(cp);
        } else if (cp < 0x80) {
            FOut += char(cp);
        } else if (cp < 0x800) {
            FOut += char(0xC0 | (cp >> 6));
            FOut += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            FOut += char(0xE0 | (cp >> 12));
            FOut += char(0x80 | ((cp >> 6) & 0x3F));
            FOut += char(0x80 | (cp & 0x3F));
        } else {
            FOut += char(0xF0 | (cp >> 18));
            FOut += char(0x80 | ((cp >> 12) & 0x3F));
            FOut += char(0x80 | ((cp >> 6) & 0x3F));
            FOut += char(0x80 | (cp & 0x3F));
        }
    }
    copiar(n);
}

}  // namespace soap
