// Every page of the wealth-tax file, one table each.  No 2017 record layout
// of form 714 is published any more, so the positions follow from the order
// and widths of the fields this office has always written: each page is
// its fields in a row after the tag and the complementary mark, then the
// filler (286 blanks on page 1, 300 on the others).  The comment of each
// field says what it holds; kReserved fields are written as blanks or zeros.
#include "official/form714_pages.h"

#include <array>

#include "official/form100_sources.h"

namespace libratex::official {
namespace {

using K = Kind;
using namespace src;  // NOLINT: the tables read better with the short names
constexpr Source kReserved = Reserved{};

// clang-format off
// Page 1 (file page 01), 1163 characters with its tags.
constexpr Field kPage01[] = {
    {13, 1, K::kAlnum, Calc("tipo")},  // Tipo de declaración: "N" sin ingreso, "I" ingreso, "U" domiciliado
    {14, 9, K::kAlnum, Calc("nif")},  // NIF del declarante
    {23, 80, K::kAlpha, Own(store::lista::DECLANOM)},  // Apellidos y nombre
    {103, 4, K::kNumber, Lit("2017")},  // Ejercicio
    {107, 2, K::kAlnum, Lit("0A")},  // Periodo
    {109, 2, K::kNumber, Calc("discapacidad")},  // Discapacidad: 65, 33 o 00 (comunidades 1, 6, 9-12, 17)
    {111, 1, K::kNumber, Calc("discapacidad.65")},  // "1": comunidad 17 y discapacidad de 65 por 100
    {112, 5, K::kAlpha, Calc("via.tipo")},  // Domicilio - Tipo de vía
    {117, 5, K::kNumber, kReserved},  // Domicilio - Código de vía (reservado)
    {122, 50, K::kAlnum, Calc("via.nombre")},  // Domicilio - Nombre de la vía
    {172, 3, K::kAlnum, Code("via.numtipo")},  // Domicilio - Tipo de numeración
    {175, 5, K::kNumber, Calc("via.numero")},  // Domicilio - Número
    {180, 3, K::kAlnum, Calc("via.calif")},  // Domicilio - Calificador del número
    {183, 3, K::kAlnum, kReserved},  // Domicilio - Bloque
    {186, 3, K::kAlnum, kReserved},  // Domicilio - Portal
    {189, 3, K::kAlnum, Calc("via.escalera")},  // Domicilio - Escalera
    {192, 3, K::kAlnum, Calc("via.piso")},  // Domicilio - Planta
    {195, 3, K::kAlnum, Calc("via.puerta")},  // Domicilio - Puerta
    {198, 40, K::kAlnum, kReserved},  // Domicilio - Datos complementarios
    {238, 30, K::kAlnum, kReserved},  // Domicilio - Localidad
    {268, 5, K::kNumber, Calc("via.cp")},  // Domicilio - Código postal
    {273, 5, K::kNumber, kReserved},  // Domicilio - Código de municipio (reservado)
    {278, 30, K::kAlnum, Calc("via.municipio")},  // Domicilio - Municipio
    {308, 2, K::kNumber, Calc("via.provcod")},  // Domicilio - Código de provincia
    {310, 20, K::kAlnum, Calc("via.provincia")},  // Domicilio - Provincia
    {330, 50, K::kAlnum, Calc("ext.direccion")},  // Domicilio extranjero - Dirección
    {380, 100, K::kAlnum, kReserved},  // Domicilio extranjero - reservado
    {480, 10, K::kAlnum, Calc("ext.cp")},  // Domicilio extranjero - Código postal
    {490, 30, K::kAlnum, Calc("ext.municipio")},  // Domicilio extranjero - Población
    {520, 30, K::kAlnum, Calc("ext.provincia")},  // Domicilio extranjero - Provincia o región
    {550, 2, K::kAlnum, Calc("ext.pais")},  // Domicilio extranjero - Código de país
    {552, 100, K::kAlnum, kReserved},  // Domicilio extranjero - reservado
    {652, 1, K::kNumber, kReserved},  // Reservado: un cero
    {653, 2, K::kAlnum, kReserved},  // Reservado
    {655, 28, K::kAlnum, kReserved},  // Reservado
    {683, 1, K::kNumber, Calc("nif.tipo")},  // Nacionalidad: "0" no consta, "1" NIF español, "2" otro
    {684, 1, K::kNumber, Calc("residencia.real")},  // "1": obligación real (DECLAEXT "+" o "1")
    {685, 1, K::kNumber, Calc("residencia.otra")},  // "1": DECLAEXT "-" o "2"
    {686, 2, K::kNumber, kReserved},  // Reservado: "00"
    {688, 1, K::kNumber, Calc("residencia.tres")},  // "1": DECLAEXT "3"
    {689, 20, K::kAlnum, kReserved},  // Reservado
    {709, 13, K::kNumber, kReserved},  // Justificante (ceros)
    {722, 1, K::kAlnum, Calc("regimen")},  // Régimen económico del matrimonio: 5, 6, 7 o blanco
    {723, 1, K::kAlnum, kReserved},  // Reservado
    {724, 2, K::kNumber, Calc("comunidad")},  // Comunidad autónoma ("00" no residentes)
    {726, 1, K::kNumber, Calc("complementaria")},  // "1": declaración complementaria
    {727, 1, K::kNumber, kReserved},  // Reservado: "0"
    {728, 9, K::kAlnum, Calc("repr.nif")},  // Representante - NIF
    {737, 32, K::kAlnum, Fam(store::lista::REPRESNOM)},  // Representante - Apellidos y nombre
    {769, 20, K::kAlnum, Calc("lugar")},  // Lugar de la firma
    {789, 2, K::kNumber, Calc("fecha.dia")},  // Fecha - Día
    {791, 10, K::kAlnum, Calc("fecha.mes")},  // Fecha - Mes, en letra
    {801, 4, K::kNumber, Calc("fecha.anio")},  // Fecha - Año
    {805, 21, K::kAlnum, kReserved},  // Reservado
    {826, 13, K::kAlnum, kReserved},  // Reservado
    {839, 1, K::kNumber, kReserved},  // Reservado: "0"
    {840, 13, K::kAmount, Calc("complementaria.importe")},  // Complementaria: importe ingresado por la anterior
    {853, 13, K::kAmount, kReserved},  // Reservado: cero
    {866, 286, K::kAlnum, kReserved},  // Relleno
};

// Page 2 (file page 02), 1791 characters with its tags.
constexpr Field kPage02[] = {
    {13, 1, K::kNumber, kReserved},  // Reservado: "0"
    {14, 1, K::kAlnum, Calc("A1.1.tipo")},  // Clave A1 fila 1 - Clase: "U" o blanco, si no "P"
    {15, 20, K::kAlnum, Calc("A1.1.ref")},  // Clave A1 fila 1 - Referencia catastral
    {35, 33, K::kAlnum, Calc("A1.1.sit")},  // Clave A1 fila 1 - Situación
    {68, 13, K::kAmount, Calc("A1.1.valor")},  // Clave A1 fila 1 - Valor
    {81, 1, K::kAlnum, Calc("A1.2.tipo")},  // Clave A1 fila 2 - Clase: "U" o blanco, si no "P"
    {82, 20, K::kAlnum, Calc("A1.2.ref")},  // Clave A1 fila 2 - Referencia catastral
    {102, 33, K::kAlnum, Calc("A1.2.sit")},  // Clave A1 fila 2 - Situación
    {135, 13, K::kAmount, Calc("A1.2.valor")},  // Clave A1 fila 2 - Valor
    {148, 13, K::kAmount, Calc("MSUMVIVHAB")},  // Vivienda habitual: valor
    {161, 13, K::kAmount, Calc("MSUMVIVEXE")},  // Vivienda habitual: parte exenta
    {174, 13, K::kAmount, Calc("A1.total")},  // Vivienda habitual: no exento
    {187, 1, K::kAlnum, Calc("A.1.clase")},  // Clave A fila 1 - Carácter 1
    {188, 1, K::kAlnum, Calc("A.1.uso")},  // Clave A fila 1 - Uso: "V", "L" u "O"
    {189, 20, K::kAlnum, Calc("A.1.ref")},  // Clave A fila 1 - Referencia catastral
    {209, 33, K::kAlnum, Calc("A.1.sit")},  // Clave A fila 1 - Situación
    {242, 13, K::kAmount, Calc("A.1.valor")},  // Clave A fila 1 - Valor
    {255, 1, K::kAlnum, Calc("A.2.clase")},  // Clave A fila 2 - Carácter 1
    {256, 1, K::kAlnum, Calc("A.2.uso")},  // Clave A fila 2 - Uso: "V", "L" u "O"
    {257, 20, K::kAlnum, Calc("A.2.ref")},  // Clave A fila 2 - Referencia catastral
    {277, 33, K::kAlnum, Calc("A.2.sit")},  // Clave A fila 2 - Situación
    {310, 13, K::kAmount, Calc("A.2.valor")},  // Clave A fila 2 - Valor
    {323, 1, K::kAlnum, Calc("A.3.clase")},  // Clave A fila 3 - Carácter 1
    {324, 1, K::kAlnum, Calc("A.3.uso")},  // Clave A fila 3 - Uso: "V", "L" u "O"
    {325, 20, K::kAlnum, Calc("A.3.ref")},  // Clave A fila 3 - Referencia catastral
    {345, 33, K::kAlnum, Calc("A.3.sit")},  // Clave A fila 3 - Situación
    {378, 13, K::kAmount, Calc("A.3.valor")},  // Clave A fila 3 - Valor
    {391, 1, K::kAlnum, Calc("A.4.clase")},  // Clave A fila 4 - Carácter 1
    {392, 1, K::kAlnum, Calc("A.4.uso")},  // Clave A fila 4 - Uso: "V", "L" u "O"
    {393, 20, K::kAlnum, Calc("A.4.ref")},  // Clave A fila 4 - Referencia catastral
    {413, 33, K::kAlnum, Calc("A.4.sit")},  // Clave A fila 4 - Situación
    {446, 13, K::kAmount, Calc("A.4.valor")},  // Clave A fila 4 - Valor
    {459, 1, K::kAlnum, Calc("A.5.clase")},  // Clave A fila 5 - Carácter 1
    {460, 1, K::kAlnum, Calc("A.5.uso")},  // Clave A fila 5 - Uso: "V", "L" u "O"
    {461, 20, K::kAlnum, Calc("A.5.ref")},  // Clave A fila 5 - Referencia catastral
    {481, 33, K::kAlnum, Calc("A.5.sit")},  // Clave A fila 5 - Situación
    {514, 13, K::kAmount, Calc("A.5.valor")},  // Clave A fila 5 - Valor
    {527, 1, K::kAlnum, Calc("A.6.clase")},  // Clave A fila 6 - Carácter 1
    {528, 1, K::kAlnum, Calc("A.6.uso")},  // Clave A fila 6 - Uso: "V", "L" u "O"
    {529, 20, K::kAlnum, Calc("A.6.ref")},  // Clave A fila 6 - Referencia catastral
    {549, 33, K::kAlnum, Calc("A.6.sit")},  // Clave A fila 6 - Situación
    {582, 13, K::kAmount, Calc("A.6.valor")},  // Clave A fila 6 - Valor
    {595, 1, K::kAlnum, Calc("A.7.clase")},  // Clave A fila 7 - Carácter 1
    {596, 1, K::kAlnum, Calc("A.7.uso")},  // Clave A fila 7 - Uso: "V", "L" u "O"
    {597, 20, K::kAlnum, Calc("A.7.ref")},  // Clave A fila 7 - Referencia catastral
    {617, 33, K::kAlnum, Calc("A.7.sit")},  // Clave A fila 7 - Situación
    {650, 13, K::kAmount, Calc("A.7.valor")},  // Clave A fila 7 - Valor
    {663, 1, K::kAlnum, Calc("A.8.clase")},  // Clave A fila 8 - Carácter 1
    {664, 1, K::kAlnum, Calc("A.8.uso")},  // Clave A fila 8 - Uso: "V", "L" u "O"
    {665, 20, K::kAlnum, Calc("A.8.ref")},  // Clave A fila 8 - Referencia catastral
    {685, 33, K::kAlnum, Calc("A.8.sit")},  // Clave A fila 8 - Situación
    {718, 13, K::kAmount, Calc("A.8.valor")},  // Clave A fila 8 - Valor
    {731, 13, K::kAmount, Calc("A.total")},  // Otros inmuebles urbanos: total
    {744, 13, K::kAmount, Pat(1)},  // [01] Inmuebles urbanos no exentos
    {757, 21, K::kAlnum, Calc("B.1.ref")},  // Clave B fila 1 - Caracteres 1-21
    {778, 37, K::kAlnum, Calc("B.1.sit")},  // Clave B fila 1 - Situación: caracteres 22-55
    {815, 13, K::kAmount, Calc("B.1.valor")},  // Clave B fila 1 - Valor
    {828, 21, K::kAlnum, Calc("B.2.ref")},  // Clave B fila 2 - Caracteres 1-21
    {849, 37, K::kAlnum, Calc("B.2.sit")},  // Clave B fila 2 - Situación: caracteres 22-55
    {886, 13, K::kAmount, Calc("B.2.valor")},  // Clave B fila 2 - Valor
    {899, 21, K::kAlnum, Calc("B.3.ref")},  // Clave B fila 3 - Caracteres 1-21
    {920, 37, K::kAlnum, Calc("B.3.sit")},  // Clave B fila 3 - Situación: caracteres 22-55
    {957, 13, K::kAmount, Calc("B.3.valor")},  // Clave B fila 3 - Valor
    {970, 21, K::kAlnum, Calc("B.4.ref")},  // Clave B fila 4 - Caracteres 1-21
    {991, 37, K::kAlnum, Calc("B.4.sit")},  // Clave B fila 4 - Situación: caracteres 22-55
    {1028, 13, K::kAmount, Calc("B.4.valor")},  // Clave B fila 4 - Valor
    {1041, 21, K::kAlnum, Calc("B.5.ref")},  // Clave B fila 5 - Caracteres 1-21
    {1062, 37, K::kAlnum, Calc("B.5.sit")},  // Clave B fila 5 - Situación: caracteres 22-55
    {1099, 13, K::kAmount, Calc("B.5.valor")},  // Clave B fila 5 - Valor
    {1112, 21, K::kAlnum, Calc("B.6.ref")},  // Clave B fila 6 - Caracteres 1-21
    {1133, 37, K::kAlnum, Calc("B.6.sit")},  // Clave B fila 6 - Situación: caracteres 22-55
    {1170, 13, K::kAmount, Calc("B.6.valor")},  // Clave B fila 6 - Valor
    {1183, 21, K::kAlnum, Calc("B.7.ref")},  // Clave B fila 7 - Caracteres 1-21
    {1204, 37, K::kAlnum, Calc("B.7.sit")},  // Clave B fila 7 - Situación: caracteres 22-55
    {1241, 13, K::kAmount, Calc("B.7.valor")},  // Clave B fila 7 - Valor
    {1254, 21, K::kAlnum, Calc("B.8.ref")},  // Clave B fila 8 - Caracteres 1-21
    {1275, 37, K::kAlnum, Calc("B.8.sit")},  // Clave B fila 8 - Situación: caracteres 22-55
    {1312, 13, K::kAmount, Calc("B.8.valor")},  // Clave B fila 8 - Valor
    {1325, 21, K::kAlnum, Calc("B.9.ref")},  // Clave B fila 9 - Caracteres 1-21
    {1346, 37, K::kAlnum, Calc("B.9.sit")},  // Clave B fila 9 - Situación: caracteres 22-55
    {1383, 13, K::kAmount, Calc("B.9.valor")},  // Clave B fila 9 - Valor
    {1396, 21, K::kAlnum, Calc("B.10.ref")},  // Clave B fila 10 - Caracteres 1-21
    {1417, 37, K::kAlnum, Calc("B.10.sit")},  // Clave B fila 10 - Situación: caracteres 22-55
    {1454, 13, K::kAmount, Calc("B.10.valor")},  // Clave B fila 10 - Valor
    {1467, 13, K::kAmount, Pat(2)},  // [02] Clave B: total
    {1480, 300, K::kAlnum, kReserved},  // Relleno
};

// Page 3 (file page 03), 2024 characters with its tags.
constexpr Field kPage03[] = {
    {13, 1, K::kNumber, kReserved},  // Reservado: "0"
    {14, 5, K::kAlnum, Calc("C1.1.c28")},  // Clave C1 fila 1 - Caracteres 28-33
    {19, 28, K::kAlnum, Calc("C1.1.c34")},  // Clave C1 fila 1 - Caracteres 34-53
    {47, 26, K::kAlnum, Calc("C1.1.c1")},  // Clave C1 fila 1 - Caracteres 1-27
    {73, 13, K::kAmount, Calc("C1.1.valor")},  // Clave C1 fila 1 - Valor
    {86, 5, K::kAlnum, Calc("C1.2.c28")},  // Clave C1 fila 2 - Caracteres 28-33
    {91, 28, K::kAlnum, Calc("C1.2.c34")},  // Clave C1 fila 2 - Caracteres 34-53
    {119, 26, K::kAlnum, Calc("C1.2.c1")},  // Clave C1 fila 2 - Caracteres 1-27
    {145, 13, K::kAmount, Calc("C1.2.valor")},  // Clave C1 fila 2 - Valor
    {158, 5, K::kAlnum, Calc("C1.3.c28")},  // Clave C1 fila 3 - Caracteres 28-33
    {163, 28, K::kAlnum, Calc("C1.3.c34")},  // Clave C1 fila 3 - Caracteres 34-53
    {191, 26, K::kAlnum, Calc("C1.3.c1")},  // Clave C1 fila 3 - Caracteres 1-27
    {217, 13, K::kAmount, Calc("C1.3.valor")},  // Clave C1 fila 3 - Valor
    {230, 5, K::kAlnum, Calc("C1.4.c28")},  // Clave C1 fila 4 - Caracteres 28-33
    {235, 28, K::kAlnum, Calc("C1.4.c34")},  // Clave C1 fila 4 - Caracteres 34-53
    {263, 26, K::kAlnum, Calc("C1.4.c1")},  // Clave C1 fila 4 - Caracteres 1-27
    {289, 13, K::kAmount, Calc("C1.4.valor")},  // Clave C1 fila 4 - Valor
    {302, 5, K::kAlnum, Calc("C1.5.c28")},  // Clave C1 fila 5 - Caracteres 28-33
    {307, 28, K::kAlnum, Calc("C1.5.c34")},  // Clave C1 fila 5 - Caracteres 34-53
    {335, 26, K::kAlnum, Calc("C1.5.c1")},  // Clave C1 fila 5 - Caracteres 1-27
    {361, 13, K::kAmount, Calc("C1.5.valor")},  // Clave C1 fila 5 - Valor
    {374, 5, K::kAlnum, Calc("C1.6.c28")},  // Clave C1 fila 6 - Caracteres 28-33
    {379, 28, K::kAlnum, Calc("C1.6.c34")},  // Clave C1 fila 6 - Caracteres 34-53
    {407, 26, K::kAlnum, Calc("C1.6.c1")},  // Clave C1 fila 6 - Caracteres 1-27
    {433, 13, K::kAmount, Calc("C1.6.valor")},  // Clave C1 fila 6 - Valor
    {446, 5, K::kAlnum, Calc("C1.7.c28")},  // Clave C1 fila 7 - Caracteres 28-33
    {451, 28, K::kAlnum, Calc("C1.7.c34")},  // Clave C1 fila 7 - Caracteres 34-53
    {479, 26, K::kAlnum, Calc("C1.7.c1")},  // Clave C1 fila 7 - Caracteres 1-27
    {505, 13, K::kAmount, Calc("C1.7.valor")},  // Clave C1 fila 7 - Valor
    {518, 13, K::kAmount, Pat(3)},  // [03] Clave C1: total
    {531, 5, K::kAlnum, Calc("C2.1.c28")},  // Clave C2 fila 1 - Caracteres 28-33
    {536, 1, K::kAlnum, Calc("C2.1.c34")},  // Clave C2 fila 1 - Carácter 34
    {537, 20, K::kAlnum, Calc("C2.1.c35")},  // Clave C2 fila 1 - Caracteres 35-54
    {557, 29, K::kAlnum, Calc("C2.1.c1")},  // Clave C2 fila 1 - Caracteres 1-27
    {586, 13, K::kAmount, Calc("C2.1.valor")},  // Clave C2 fila 1 - Valor
    {599, 5, K::kAlnum, Calc("C2.2.c28")},  // Clave C2 fila 2 - Caracteres 28-33
    {604, 1, K::kAlnum, Calc("C2.2.c34")},  // Clave C2 fila 2 - Carácter 34
    {605, 20, K::kAlnum, Calc("C2.2.c35")},  // Clave C2 fila 2 - Caracteres 35-54
    {625, 29, K::kAlnum, Calc("C2.2.c1")},  // Clave C2 fila 2 - Caracteres 1-27
    {654, 13, K::kAmount, Calc("C2.2.valor")},  // Clave C2 fila 2 - Valor
    {667, 5, K::kAlnum, Calc("C2.3.c28")},  // Clave C2 fila 3 - Caracteres 28-33
    {672, 1, K::kAlnum, Calc("C2.3.c34")},  // Clave C2 fila 3 - Carácter 34
    {673, 20, K::kAlnum, Calc("C2.3.c35")},  // Clave C2 fila 3 - Caracteres 35-54
    {693, 29, K::kAlnum, Calc("C2.3.c1")},  // Clave C2 fila 3 - Caracteres 1-27
    {722, 13, K::kAmount, Calc("C2.3.valor")},  // Clave C2 fila 3 - Valor
    {735, 5, K::kAlnum, Calc("C2.4.c28")},  // Clave C2 fila 4 - Caracteres 28-33
    {740, 1, K::kAlnum, Calc("C2.4.c34")},  // Clave C2 fila 4 - Carácter 34
    {741, 20, K::kAlnum, Calc("C2.4.c35")},  // Clave C2 fila 4 - Caracteres 35-54
    {761, 29, K::kAlnum, Calc("C2.4.c1")},  // Clave C2 fila 4 - Caracteres 1-27
    {790, 13, K::kAmount, Calc("C2.4.valor")},  // Clave C2 fila 4 - Valor
    {803, 5, K::kAlnum, Calc("C2.5.c28")},  // Clave C2 fila 5 - Caracteres 28-33
    {808, 1, K::kAlnum, Calc("C2.5.c34")},  // Clave C2 fila 5 - Carácter 34
    {809, 20, K::kAlnum, Calc("C2.5.c35")},  // Clave C2 fila 5 - Caracteres 35-54
    {829, 29, K::kAlnum, Calc("C2.5.c1")},  // Clave C2 fila 5 - Caracteres 1-27
    {858, 13, K::kAmount, Calc("C2.5.valor")},  // Clave C2 fila 5 - Valor
    {871, 13, K::kAmount, Pat(4)},  // [04] Clave C2: total
    {884, 5, K::kAlnum, Calc("C3.1.c28")},  // Clave C3 fila 1 - Caracteres 28-33
    {889, 1, K::kAlnum, Calc("C3.1.c34")},  // Clave C3 fila 1 - Carácter 34
    {890, 20, K::kAlnum, Calc("C3.1.c35")},  // Clave C3 fila 1 - Caracteres 35-54
    {910, 29, K::kAlnum, Calc("C3.1.c1")},  // Clave C3 fila 1 - Caracteres 1-27
    {939, 13, K::kAmount, Calc("C3.1.valor")},  // Clave C3 fila 1 - Valor
    {952, 5, K::kAlnum, Calc("C3.2.c28")},  // Clave C3 fila 2 - Caracteres 28-33
    {957, 1, K::kAlnum, Calc("C3.2.c34")},  // Clave C3 fila 2 - Carácter 34
    {958, 20, K::kAlnum, Calc("C3.2.c35")},  // Clave C3 fila 2 - Caracteres 35-54
    {978, 29, K::kAlnum, Calc("C3.2.c1")},  // Clave C3 fila 2 - Caracteres 1-27
    {1007, 13, K::kAmount, Calc("C3.2.valor")},  // Clave C3 fila 2 - Valor
    {1020, 5, K::kAlnum, Calc("C3.3.c28")},  // Clave C3 fila 3 - Caracteres 28-33
    {1025, 1, K::kAlnum, Calc("C3.3.c34")},  // Clave C3 fila 3 - Carácter 34
    {1026, 20, K::kAlnum, Calc("C3.3.c35")},  // Clave C3 fila 3 - Caracteres 35-54
    {1046, 29, K::kAlnum, Calc("C3.3.c1")},  // Clave C3 fila 3 - Caracteres 1-27
    {1075, 13, K::kAmount, Calc("C3.3.valor")},  // Clave C3 fila 3 - Valor
    {1088, 5, K::kAlnum, Calc("C3.4.c28")},  // Clave C3 fila 4 - Caracteres 28-33
    {1093, 1, K::kAlnum, Calc("C3.4.c34")},  // Clave C3 fila 4 - Carácter 34
    {1094, 20, K::kAlnum, Calc("C3.4.c35")},  // Clave C3 fila 4 - Caracteres 35-54
    {1114, 29, K::kAlnum, Calc("C3.4.c1")},  // Clave C3 fila 4 - Caracteres 1-27
    {1143, 13, K::kAmount, Calc("C3.4.valor")},  // Clave C3 fila 4 - Valor
    {1156, 5, K::kAlnum, Calc("C3.5.c28")},  // Clave C3 fila 5 - Caracteres 28-33
    {1161, 1, K::kAlnum, Calc("C3.5.c34")},  // Clave C3 fila 5 - Carácter 34
    {1162, 20, K::kAlnum, Calc("C3.5.c35")},  // Clave C3 fila 5 - Caracteres 35-54
    {1182, 29, K::kAlnum, Calc("C3.5.c1")},  // Clave C3 fila 5 - Caracteres 1-27
    {1211, 13, K::kAmount, Calc("C3.5.valor")},  // Clave C3 fila 5 - Valor
    {1224, 5, K::kAlnum, Calc("C3.6.c28")},  // Clave C3 fila 6 - Caracteres 28-33
    {1229, 1, K::kAlnum, Calc("C3.6.c34")},  // Clave C3 fila 6 - Carácter 34
    {1230, 20, K::kAlnum, Calc("C3.6.c35")},  // Clave C3 fila 6 - Caracteres 35-54
    {1250, 29, K::kAlnum, Calc("C3.6.c1")},  // Clave C3 fila 6 - Caracteres 1-27
    {1279, 13, K::kAmount, Calc("C3.6.valor")},  // Clave C3 fila 6 - Valor
    {1292, 5, K::kAlnum, Calc("C3.7.c28")},  // Clave C3 fila 7 - Caracteres 28-33
    {1297, 1, K::kAlnum, Calc("C3.7.c34")},  // Clave C3 fila 7 - Carácter 34
    {1298, 20, K::kAlnum, Calc("C3.7.c35")},  // Clave C3 fila 7 - Caracteres 35-54
    {1318, 29, K::kAlnum, Calc("C3.7.c1")},  // Clave C3 fila 7 - Caracteres 1-27
    {1347, 13, K::kAmount, Calc("C3.7.valor")},  // Clave C3 fila 7 - Valor
    {1360, 5, K::kAlnum, Calc("C3.8.c28")},  // Clave C3 fila 8 - Caracteres 28-33
    {1365, 1, K::kAlnum, Calc("C3.8.c34")},  // Clave C3 fila 8 - Carácter 34
    {1366, 20, K::kAlnum, Calc("C3.8.c35")},  // Clave C3 fila 8 - Caracteres 35-54
    {1386, 29, K::kAlnum, Calc("C3.8.c1")},  // Clave C3 fila 8 - Caracteres 1-27
    {1415, 13, K::kAmount, Calc("C3.8.valor")},  // Clave C3 fila 8 - Valor
    {1428, 5, K::kAlnum, Calc("C3.9.c28")},  // Clave C3 fila 9 - Caracteres 28-33
    {1433, 1, K::kAlnum, Calc("C3.9.c34")},  // Clave C3 fila 9 - Carácter 34
    {1434, 20, K::kAlnum, Calc("C3.9.c35")},  // Clave C3 fila 9 - Caracteres 35-54
    {1454, 29, K::kAlnum, Calc("C3.9.c1")},  // Clave C3 fila 9 - Caracteres 1-27
    {1483, 13, K::kAmount, Calc("C3.9.valor")},  // Clave C3 fila 9 - Valor
    {1496, 5, K::kAlnum, Calc("C3.10.c28")},  // Clave C3 fila 10 - Caracteres 28-33
    {1501, 1, K::kAlnum, Calc("C3.10.c34")},  // Clave C3 fila 10 - Carácter 34
    {1502, 20, K::kAlnum, Calc("C3.10.c35")},  // Clave C3 fila 10 - Caracteres 35-54
    {1522, 29, K::kAlnum, Calc("C3.10.c1")},  // Clave C3 fila 10 - Caracteres 1-27
    {1551, 13, K::kAmount, Calc("C3.10.valor")},  // Clave C3 fila 10 - Valor
    {1564, 5, K::kAlnum, Calc("C3.11.c28")},  // Clave C3 fila 11 - Caracteres 28-33
    {1569, 1, K::kAlnum, Calc("C3.11.c34")},  // Clave C3 fila 11 - Carácter 34
    {1570, 20, K::kAlnum, Calc("C3.11.c35")},  // Clave C3 fila 11 - Caracteres 35-54
    {1590, 29, K::kAlnum, Calc("C3.11.c1")},  // Clave C3 fila 11 - Caracteres 1-27
    {1619, 13, K::kAmount, Calc("C3.11.valor")},  // Clave C3 fila 11 - Valor
    {1632, 5, K::kAlnum, Calc("C3.12.c28")},  // Clave C3 fila 12 - Caracteres 28-33
    {1637, 1, K::kAlnum, Calc("C3.12.c34")},  // Clave C3 fila 12 - Carácter 34
    {1638, 20, K::kAlnum, Calc("C3.12.c35")},  // Clave C3 fila 12 - Caracteres 35-54
    {1658, 29, K::kAlnum, Calc("C3.12.c1")},  // Clave C3 fila 12 - Caracteres 1-27
    {1687, 13, K::kAmount, Calc("C3.12.valor")},  // Clave C3 fila 12 - Valor
    {1700, 13, K::kAmount, Pat(5)},  // [05] Clave C3: total
    {1713, 300, K::kAlnum, kReserved},  // Relleno
};

// Page 4 (file page 04), 2452 characters with its tags.
constexpr Field kPage04[] = {
    {13, 1, K::kNumber, kReserved},  // Reservado: "0"
    {14, 41, K::kAlnum, Calc("D.1.c1")},  // Clave D fila 1 - Caracteres 1-38
    {55, 20, K::kAlnum, Calc("D.1.c39")},  // Clave D fila 1 - Caracteres 39-58
    {75, 13, K::kAmount, Calc("D.1.valor")},  // Clave D fila 1 - Valor
    {88, 41, K::kAlnum, Calc("D.2.c1")},  // Clave D fila 2 - Caracteres 1-38
    {129, 20, K::kAlnum, Calc("D.2.c39")},  // Clave D fila 2 - Caracteres 39-58
    {149, 13, K::kAmount, Calc("D.2.valor")},  // Clave D fila 2 - Valor
    {162, 41, K::kAlnum, Calc("D.3.c1")},  // Clave D fila 3 - Caracteres 1-38
    {203, 20, K::kAlnum, Calc("D.3.c39")},  // Clave D fila 3 - Caracteres 39-58
    {223, 13, K::kAmount, Calc("D.3.valor")},  // Clave D fila 3 - Valor
    {236, 41, K::kAlnum, Calc("D.4.c1")},  // Clave D fila 4 - Caracteres 1-38
    {277, 20, K::kAlnum, Calc("D.4.c39")},  // Clave D fila 4 - Caracteres 39-58
    {297, 13, K::kAmount, Calc("D.4.valor")},  // Clave D fila 4 - Valor
    {310, 41, K::kAlnum, Calc("D.5.c1")},  // Clave D fila 5 - Caracteres 1-38
    {351, 20, K::kAlnum, Calc("D.5.c39")},  // Clave D fila 5 - Caracteres 39-58
    {371, 13, K::kAmount, Calc("D.5.valor")},  // Clave D fila 5 - Valor
    {384, 41, K::kAlnum, Calc("D.6.c1")},  // Clave D fila 6 - Caracteres 1-38
    {425, 20, K::kAlnum, Calc("D.6.c39")},  // Clave D fila 6 - Caracteres 39-58
    {445, 13, K::kAmount, Calc("D.6.valor")},  // Clave D fila 6 - Valor
    {458, 41, K::kAlnum, Calc("D.7.c1")},  // Clave D fila 7 - Caracteres 1-38
    {499, 20, K::kAlnum, Calc("D.7.c39")},  // Clave D fila 7 - Caracteres 39-58
    {519, 13, K::kAmount, Calc("D.7.valor")},  // Clave D fila 7 - Valor
    {532, 41, K::kAlnum, Calc("D.8.c1")},  // Clave D fila 8 - Caracteres 1-38
    {573, 20, K::kAlnum, Calc("D.8.c39")},  // Clave D fila 8 - Caracteres 39-58
    {593, 13, K::kAmount, Calc("D.8.valor")},  // Clave D fila 8 - Valor
    {606, 41, K::kAlnum, Calc("D.9.c1")},  // Clave D fila 9 - Caracteres 1-38
    {647, 20, K::kAlnum, Calc("D.9.c39")},  // Clave D fila 9 - Caracteres 39-58
    {667, 13, K::kAmount, Calc("D.9.valor")},  // Clave D fila 9 - Valor
    {680, 41, K::kAlnum, Calc("D.10.c1")},  // Clave D fila 10 - Caracteres 1-38
    {721, 20, K::kAlnum, Calc("D.10.c39")},  // Clave D fila 10 - Caracteres 39-58
    {741, 13, K::kAmount, Calc("D.10.valor")},  // Clave D fila 10 - Valor
    {754, 41, K::kAlnum, Calc("D.11.c1")},  // Clave D fila 11 - Caracteres 1-38
    {795, 20, K::kAlnum, Calc("D.11.c39")},  // Clave D fila 11 - Caracteres 39-58
    {815, 13, K::kAmount, Calc("D.11.valor")},  // Clave D fila 11 - Valor
    {828, 41, K::kAlnum, Calc("D.12.c1")},  // Clave D fila 12 - Caracteres 1-38
    {869, 20, K::kAlnum, Calc("D.12.c39")},  // Clave D fila 12 - Caracteres 39-58
    {889, 13, K::kAmount, Calc("D.12.valor")},  // Clave D fila 12 - Valor
    {902, 13, K::kAmount, Pat(6)},  // [06] Clave D: total
    {915, 62, K::kAlnum, Calc("E1.1.texto")},  // Clave E1 fila 1 - Descripción
    {977, 13, K::kAmount, Calc("E1.1.valor")},  // Clave E1 fila 1 - Valor
    {990, 62, K::kAlnum, Calc("E1.2.texto")},  // Clave E1 fila 2 - Descripción
    {1052, 13, K::kAmount, Calc("E1.2.valor")},  // Clave E1 fila 2 - Valor
    {1065, 62, K::kAlnum, Calc("E1.3.texto")},  // Clave E1 fila 3 - Descripción
    {1127, 13, K::kAmount, Calc("E1.3.valor")},  // Clave E1 fila 3 - Valor
    {1140, 62, K::kAlnum, Calc("E1.4.texto")},  // Clave E1 fila 4 - Descripción
    {1202, 13, K::kAmount, Calc("E1.4.valor")},  // Clave E1 fila 4 - Valor
    {1215, 62, K::kAlnum, Calc("E1.5.texto")},  // Clave E1 fila 5 - Descripción
    {1277, 13, K::kAmount, Calc("E1.5.valor")},  // Clave E1 fila 5 - Valor
    {1290, 62, K::kAlnum, Calc("E1.6.texto")},  // Clave E1 fila 6 - Descripción
    {1352, 13, K::kAmount, Calc("E1.6.valor")},  // Clave E1 fila 6 - Valor
    {1365, 62, K::kAlnum, Calc("E1.7.texto")},  // Clave E1 fila 7 - Descripción
    {1427, 13, K::kAmount, Calc("E1.7.valor")},  // Clave E1 fila 7 - Valor
    {1440, 62, K::kAlnum, Calc("E1.8.texto")},  // Clave E1 fila 8 - Descripción
    {1502, 13, K::kAmount, Calc("E1.8.valor")},  // Clave E1 fila 8 - Valor
    {1515, 62, K::kAlnum, Calc("E1.9.texto")},  // Clave E1 fila 9 - Descripción
    {1577, 13, K::kAmount, Calc("E1.9.valor")},  // Clave E1 fila 9 - Valor
    {1590, 62, K::kAlnum, Calc("E1.10.texto")},  // Clave E1 fila 10 - Descripción
    {1652, 13, K::kAmount, Calc("E1.10.valor")},  // Clave E1 fila 10 - Valor
    {1665, 13, K::kAmount, Pat(7)},  // [07] Clave E1: total
    {1678, 62, K::kAlnum, Calc("E2.1.texto")},  // Clave E2 fila 1 - Descripción
    {1740, 13, K::kAmount, Calc("E2.1.valor")},  // Clave E2 fila 1 - Valor
    {1753, 62, K::kAlnum, Calc("E2.2.texto")},  // Clave E2 fila 2 - Descripción
    {1815, 13, K::kAmount, Calc("E2.2.valor")},  // Clave E2 fila 2 - Valor
    {1828, 62, K::kAlnum, Calc("E2.3.texto")},  // Clave E2 fila 3 - Descripción
    {1890, 13, K::kAmount, Calc("E2.3.valor")},  // Clave E2 fila 3 - Valor
    {1903, 62, K::kAlnum, Calc("E2.4.texto")},  // Clave E2 fila 4 - Descripción
    {1965, 13, K::kAmount, Calc("E2.4.valor")},  // Clave E2 fila 4 - Valor
    {1978, 62, K::kAlnum, Calc("E2.5.texto")},  // Clave E2 fila 5 - Descripción
    {2040, 13, K::kAmount, Calc("E2.5.valor")},  // Clave E2 fila 5 - Valor
    {2053, 62, K::kAlnum, Calc("E2.6.texto")},  // Clave E2 fila 6 - Descripción
    {2115, 13, K::kAmount, Calc("E2.6.valor")},  // Clave E2 fila 6 - Valor
    {2128, 13, K::kAmount, Pat(8)},  // [08] Clave E2: total
    {2141, 300, K::kAlnum, kReserved},  // Relleno
};

// Page 5 (file page 05), 2389 characters with its tags.
constexpr Field kPage05[] = {
    {13, 1, K::kNumber, kReserved},  // Reservado: "0"
    {14, 62, K::kAlnum, Calc("F1.1.texto")},  // Clave F1 fila 1 - Descripción
    {76, 13, K::kAmount, Calc("F1.1.valor")},  // Clave F1 fila 1 - Valor
    {89, 62, K::kAlnum, Calc("F1.2.texto")},  // Clave F1 fila 2 - Descripción
    {151, 13, K::kAmount, Calc("F1.2.valor")},  // Clave F1 fila 2 - Valor
    {164, 62, K::kAlnum, Calc("F1.3.texto")},  // Clave F1 fila 3 - Descripción
    {226, 13, K::kAmount, Calc("F1.3.valor")},  // Clave F1 fila 3 - Valor
    {239, 62, K::kAlnum, Calc("F1.4.texto")},  // Clave F1 fila 4 - Descripción
    {301, 13, K::kAmount, Calc("F1.4.valor")},  // Clave F1 fila 4 - Valor
    {314, 62, K::kAlnum, Calc("F1.5.texto")},  // Clave F1 fila 5 - Descripción
    {376, 13, K::kAmount, Calc("F1.5.valor")},  // Clave F1 fila 5 - Valor
    {389, 62, K::kAlnum, Calc("F1.6.texto")},  // Clave F1 fila 6 - Descripción
    {451, 13, K::kAmount, Calc("F1.6.valor")},  // Clave F1 fila 6 - Valor
    {464, 62, K::kAlnum, Calc("F1.7.texto")},  // Clave F1 fila 7 - Descripción
    {526, 13, K::kAmount, Calc("F1.7.valor")},  // Clave F1 fila 7 - Valor
    {539, 62, K::kAlnum, Calc("F1.8.texto")},  // Clave F1 fila 8 - Descripción
    {601, 13, K::kAmount, Calc("F1.8.valor")},  // Clave F1 fila 8 - Valor
    {614, 62, K::kAlnum, Calc("F1.9.texto")},  // Clave F1 fila 9 - Descripción
    {676, 13, K::kAmount, Calc("F1.9.valor")},  // Clave F1 fila 9 - Valor
    {689, 62, K::kAlnum, Calc("F1.10.texto")},  // Clave F1 fila 10 - Descripción
    {751, 13, K::kAmount, Calc("F1.10.valor")},  // Clave F1 fila 10 - Valor
    {764, 13, K::kAmount, Pat(9)},  // [09] Clave F1: total
    {777, 62, K::kAlnum, Calc("F2.1.texto")},  // Clave F2 fila 1 - Descripción
    {839, 13, K::kAmount, Calc("F2.1.valor")},  // Clave F2 fila 1 - Valor
    {852, 62, K::kAlnum, Calc("F2.2.texto")},  // Clave F2 fila 2 - Descripción
    {914, 13, K::kAmount, Calc("F2.2.valor")},  // Clave F2 fila 2 - Valor
    {927, 62, K::kAlnum, Calc("F2.3.texto")},  // Clave F2 fila 3 - Descripción
    {989, 13, K::kAmount, Calc("F2.3.valor")},  // Clave F2 fila 3 - Valor
    {1002, 62, K::kAlnum, Calc("F2.4.texto")},  // Clave F2 fila 4 - Descripción
    {1064, 13, K::kAmount, Calc("F2.4.valor")},  // Clave F2 fila 4 - Valor
    {1077, 62, K::kAlnum, Calc("F2.5.texto")},  // Clave F2 fila 5 - Descripción
    {1139, 13, K::kAmount, Calc("F2.5.valor")},  // Clave F2 fila 5 - Valor
    {1152, 62, K::kAlnum, Calc("F2.6.texto")},  // Clave F2 fila 6 - Descripción
    {1214, 13, K::kAmount, Calc("F2.6.valor")},  // Clave F2 fila 6 - Valor
    {1227, 62, K::kAlnum, Calc("F2.7.texto")},  // Clave F2 fila 7 - Descripción
    {1289, 13, K::kAmount, Calc("F2.7.valor")},  // Clave F2 fila 7 - Valor
    {1302, 62, K::kAlnum, Calc("F2.8.texto")},  // Clave F2 fila 8 - Descripción
    {1364, 13, K::kAmount, Calc("F2.8.valor")},  // Clave F2 fila 8 - Valor
    {1377, 62, K::kAlnum, Calc("F2.9.texto")},  // Clave F2 fila 9 - Descripción
    {1439, 13, K::kAmount, Calc("F2.9.valor")},  // Clave F2 fila 9 - Valor
    {1452, 62, K::kAlnum, Calc("F2.10.texto")},  // Clave F2 fila 10 - Descripción
    {1514, 13, K::kAmount, Calc("F2.10.valor")},  // Clave F2 fila 10 - Valor
    {1527, 62, K::kAlnum, Calc("F2.11.texto")},  // Clave F2 fila 11 - Descripción
    {1589, 13, K::kAmount, Calc("F2.11.valor")},  // Clave F2 fila 11 - Valor
    {1602, 62, K::kAlnum, Calc("F2.12.texto")},  // Clave F2 fila 12 - Descripción
    {1664, 13, K::kAmount, Calc("F2.12.valor")},  // Clave F2 fila 12 - Valor
    {1677, 62, K::kAlnum, Calc("F2.13.texto")},  // Clave F2 fila 13 - Descripción
    {1739, 13, K::kAmount, Calc("F2.13.valor")},  // Clave F2 fila 13 - Valor
    {1752, 13, K::kAmount, Pat(10)},  // [10] Clave F2: total
    {1765, 62, K::kAlnum, Calc("F3.1.texto")},  // Clave F3 fila 1 - Descripción
    {1827, 13, K::kAmount, Calc("F3.1.valor")},  // Clave F3 fila 1 - Valor
    {1840, 62, K::kAlnum, Calc("F3.2.texto")},  // Clave F3 fila 2 - Descripción
    {1902, 13, K::kAmount, Calc("F3.2.valor")},  // Clave F3 fila 2 - Valor
    {1915, 62, K::kAlnum, Calc("F3.3.texto")},  // Clave F3 fila 3 - Descripción
    {1977, 13, K::kAmount, Calc("F3.3.valor")},  // Clave F3 fila 3 - Valor
    {1990, 62, K::kAlnum, Calc("F3.4.texto")},  // Clave F3 fila 4 - Descripción
    {2052, 13, K::kAmount, Calc("F3.4.valor")},  // Clave F3 fila 4 - Valor
    {2065, 13, K::kAmount, Pat(11)},  // [11] Clave F3: total
    {2078, 300, K::kAlnum, kReserved},  // Relleno
};

// Page 6 (file page 06), 1569 characters with its tags.
constexpr Field kPage06[] = {
    {13, 1, K::kNumber, kReserved},  // Reservado: "0"
    {14, 62, K::kAlnum, Calc("F4.1.texto")},  // Clave F4 fila 1 - Descripción
    {76, 13, K::kAmount, Calc("F4.1.valor")},  // Clave F4 fila 1 - Valor
    {89, 62, K::kAlnum, Calc("F4.2.texto")},  // Clave F4 fila 2 - Descripción
    {151, 13, K::kAmount, Calc("F4.2.valor")},  // Clave F4 fila 2 - Valor
    {164, 62, K::kAlnum, Calc("F4.3.texto")},  // Clave F4 fila 3 - Descripción
    {226, 13, K::kAmount, Calc("F4.3.valor")},  // Clave F4 fila 3 - Valor
    {239, 62, K::kAlnum, Calc("F4.4.texto")},  // Clave F4 fila 4 - Descripción
    {301, 13, K::kAmount, Calc("F4.4.valor")},  // Clave F4 fila 4 - Valor
    {314, 13, K::kAmount, Pat(12)},  // [12] Clave F4: total
    {327, 62, K::kAlnum, Calc("F6.1.texto")},  // Clave F6 fila 1 - Descripción
    {389, 13, K::kAmount, Calc("F6.1.valor")},  // Clave F6 fila 1 - Valor
    {402, 62, K::kAlnum, Calc("F6.2.texto")},  // Clave F6 fila 2 - Descripción
    {464, 13, K::kAmount, Calc("F6.2.valor")},  // Clave F6 fila 2 - Valor
    {477, 62, K::kAlnum, Calc("F6.3.texto")},  // Clave F6 fila 3 - Descripción
    {539, 13, K::kAmount, Calc("F6.3.valor")},  // Clave F6 fila 3 - Valor
    {552, 13, K::kAmount, Pat(24)},  // [24] Clave F6: total
    {565, 62, K::kAlnum, Calc("F5.1.texto")},  // Clave F5 fila 1 - Descripción
    {627, 13, K::kAmount, Calc("F5.1.valor")},  // Clave F5 fila 1 - Valor
    {640, 62, K::kAlnum, Calc("F5.2.texto")},  // Clave F5 fila 2 - Descripción
    {702, 13, K::kAmount, Calc("F5.2.valor")},  // Clave F5 fila 2 - Valor
    {715, 62, K::kAlnum, Calc("F5.3.texto")},  // Clave F5 fila 3 - Descripción
    {777, 13, K::kAmount, Calc("F5.3.valor")},  // Clave F5 fila 3 - Valor
    {790, 13, K::kAmount, Pat(13)},  // [13] Clave F5: total
    {803, 62, K::kAlnum, Calc("G.1.texto")},  // Clave G fila 1 - Descripción
    {865, 13, K::kAmount, Calc("G.1.valor")},  // Clave G fila 1 - Valor
    {878, 62, K::kAlnum, Calc("G.2.texto")},  // Clave G fila 2 - Descripción
    {940, 13, K::kAmount, Calc("G.2.valor")},  // Clave G fila 2 - Valor
    {953, 62, K::kAlnum, Calc("G.3.texto")},  // Clave G fila 3 - Descripción
    {1015, 13, K::kAmount, Calc("G.3.valor")},  // Clave G fila 3 - Valor
    {1028, 13, K::kAmount, Pat(14)},  // [14] Clave G: total
    {1041, 41, K::kAlnum, Calc("H.1.c1")},  // Clave H fila 1 - Caracteres 1-40
    {1082, 1, K::kAlnum, Calc("H.1.c41")},  // Clave H fila 1 - Carácter 41
    {1083, 13, K::kAmount, Calc("H.1.num")},  // Clave H fila 1 - Importe: caracteres 42-51
    {1096, 13, K::kAmount, Calc("H.1.valor")},  // Clave H fila 1 - Valor
    {1109, 41, K::kAlnum, Calc("H.2.c1")},  // Clave H fila 2 - Caracteres 1-40
    {1150, 1, K::kAlnum, Calc("H.2.c41")},  // Clave H fila 2 - Carácter 41
    {1151, 13, K::kAmount, Calc("H.2.num")},  // Clave H fila 2 - Importe: caracteres 42-51
    {1164, 13, K::kAmount, Calc("H.2.valor")},  // Clave H fila 2 - Valor
    {1177, 41, K::kAlnum, Calc("H.3.c1")},  // Clave H fila 3 - Caracteres 1-40
    {1218, 1, K::kAlnum, Calc("H.3.c41")},  // Clave H fila 3 - Carácter 41
    {1219, 13, K::kAmount, Calc("H.3.num")},  // Clave H fila 3 - Importe: caracteres 42-51
    {1232, 13, K::kAmount, Calc("H.3.valor")},  // Clave H fila 3 - Valor
    {1245, 13, K::kAmount, Pat(15)},  // [15] Clave H: total
    {1258, 300, K::kAlnum, kReserved},  // Relleno
};

// Page 7 (file page 07), 2060 characters with its tags.
constexpr Field kPage07[] = {
    {13, 1, K::kNumber, kReserved},  // Reservado: "0"
    {14, 62, K::kAlnum, Calc("I.1.texto")},  // Clave I fila 1 - Descripción
    {76, 13, K::kAmount, Calc("I.1.valor")},  // Clave I fila 1 - Valor
    {89, 62, K::kAlnum, Calc("I.2.texto")},  // Clave I fila 2 - Descripción
    {151, 13, K::kAmount, Calc("I.2.valor")},  // Clave I fila 2 - Valor
    {164, 62, K::kAlnum, Calc("I.3.texto")},  // Clave I fila 3 - Descripción
    {226, 13, K::kAmount, Calc("I.3.valor")},  // Clave I fila 3 - Valor
    {239, 62, K::kAlnum, Calc("I.4.texto")},  // Clave I fila 4 - Descripción
    {301, 13, K::kAmount, Calc("I.4.valor")},  // Clave I fila 4 - Valor
    {314, 62, K::kAlnum, Calc("I.5.texto")},  // Clave I fila 5 - Descripción
    {376, 13, K::kAmount, Calc("I.5.valor")},  // Clave I fila 5 - Valor
    {389, 62, K::kAlnum, Calc("I.6.texto")},  // Clave I fila 6 - Descripción
    {451, 13, K::kAmount, Calc("I.6.valor")},  // Clave I fila 6 - Valor
    {464, 62, K::kAlnum, Calc("I.7.texto")},  // Clave I fila 7 - Descripción
    {526, 13, K::kAmount, Calc("I.7.valor")},  // Clave I fila 7 - Valor
    {539, 62, K::kAlnum, Calc("I.8.texto")},  // Clave I fila 8 - Descripción
    {601, 13, K::kAmount, Calc("I.8.valor")},  // Clave I fila 8 - Valor
    {614, 13, K::kAmount, Pat(16)},  // [16] Clave I: total
    {627, 62, K::kAlnum, Calc("J.1.texto")},  // Clave J fila 1 - Descripción
    {689, 13, K::kAmount, Calc("J.1.valor")},  // Clave J fila 1 - Valor
    {702, 62, K::kAlnum, Calc("J.2.texto")},  // Clave J fila 2 - Descripción
    {764, 13, K::kAmount, Calc("J.2.valor")},  // Clave J fila 2 - Valor
    {777, 62, K::kAlnum, Calc("J.3.texto")},  // Clave J fila 3 - Descripción
    {839, 13, K::kAmount, Calc("J.3.valor")},  // Clave J fila 3 - Valor
    {852, 62, K::kAlnum, Calc("J.4.texto")},  // Clave J fila 4 - Descripción
    {914, 13, K::kAmount, Calc("J.4.valor")},  // Clave J fila 4 - Valor
    {927, 62, K::kAlnum, Calc("J.5.texto")},  // Clave J fila 5 - Descripción
    {989, 13, K::kAmount, Calc("J.5.valor")},  // Clave J fila 5 - Valor
    {1002, 62, K::kAlnum, Calc("J.6.texto")},  // Clave J fila 6 - Descripción
    {1064, 13, K::kAmount, Calc("J.6.valor")},  // Clave J fila 6 - Valor
    {1077, 13, K::kAmount, Pat(17)},  // [17] Clave J: total
    {1090, 1, K::kAlnum, Calc("K.1.c1")},  // Clave K fila 1 - Carácter 1
    {1091, 20, K::kAlnum, Calc("K.1.c2")},  // Clave K fila 1 - Caracteres 2-21
    {1111, 21, K::kAlnum, Calc("K.1.c22")},  // Clave K fila 1 - Caracteres 22-46
    {1132, 13, K::kAmount, Calc("K.1.num")},  // Clave K fila 1 - Importe: caracteres 47-56
    {1145, 13, K::kAmount, Calc("K.1.valor")},  // Clave K fila 1 - Valor
    {1158, 1, K::kAlnum, Calc("K.2.c1")},  // Clave K fila 2 - Carácter 1
    {1159, 20, K::kAlnum, Calc("K.2.c2")},  // Clave K fila 2 - Caracteres 2-21
    {1179, 21, K::kAlnum, Calc("K.2.c22")},  // Clave K fila 2 - Caracteres 22-46
    {1200, 13, K::kAmount, Calc("K.2.num")},  // Clave K fila 2 - Importe: caracteres 47-56
    {1213, 13, K::kAmount, Calc("K.2.valor")},  // Clave K fila 2 - Valor
    {1226, 1, K::kAlnum, Calc("K.3.c1")},  // Clave K fila 3 - Carácter 1
    {1227, 20, K::kAlnum, Calc("K.3.c2")},  // Clave K fila 3 - Caracteres 2-21
    {1247, 21, K::kAlnum, Calc("K.3.c22")},  // Clave K fila 3 - Caracteres 22-46
    {1268, 13, K::kAmount, Calc("K.3.num")},  // Clave K fila 3 - Importe: caracteres 47-56
    {1281, 13, K::kAmount, Calc("K.3.valor")},  // Clave K fila 3 - Valor
    {1294, 1, K::kAlnum, Calc("K.4.c1")},  // Clave K fila 4 - Carácter 1
    {1295, 20, K::kAlnum, Calc("K.4.c2")},  // Clave K fila 4 - Caracteres 2-21
    {1315, 21, K::kAlnum, Calc("K.4.c22")},  // Clave K fila 4 - Caracteres 22-46
    {1336, 13, K::kAmount, Calc("K.4.num")},  // Clave K fila 4 - Importe: caracteres 47-56
    {1349, 13, K::kAmount, Calc("K.4.valor")},  // Clave K fila 4 - Valor
    {1362, 1, K::kAlnum, Calc("K.5.c1")},  // Clave K fila 5 - Carácter 1
    {1363, 20, K::kAlnum, Calc("K.5.c2")},  // Clave K fila 5 - Caracteres 2-21
    {1383, 21, K::kAlnum, Calc("K.5.c22")},  // Clave K fila 5 - Caracteres 22-46
    {1404, 13, K::kAmount, Calc("K.5.num")},  // Clave K fila 5 - Importe: caracteres 47-56
    {1417, 13, K::kAmount, Calc("K.5.valor")},  // Clave K fila 5 - Valor
    {1430, 1, K::kAlnum, Calc("K.6.c1")},  // Clave K fila 6 - Carácter 1
    {1431, 20, K::kAlnum, Calc("K.6.c2")},  // Clave K fila 6 - Caracteres 2-21
    {1451, 21, K::kAlnum, Calc("K.6.c22")},  // Clave K fila 6 - Caracteres 22-46
    {1472, 13, K::kAmount, Calc("K.6.num")},  // Clave K fila 6 - Importe: caracteres 47-56
    {1485, 13, K::kAmount, Calc("K.6.valor")},  // Clave K fila 6 - Valor
    {1498, 13, K::kAmount, Pat(18)},  // [18] Clave K: total
    {1511, 62, K::kAlnum, Calc("L.1.texto")},  // Clave L fila 1 - Descripción
    {1573, 13, K::kAmount, Calc("L.1.valor")},  // Clave L fila 1 - Valor
    {1586, 62, K::kAlnum, Calc("L.2.texto")},  // Clave L fila 2 - Descripción
    {1648, 13, K::kAmount, Calc("L.2.valor")},  // Clave L fila 2 - Valor
    {1661, 62, K::kAlnum, Calc("L.3.texto")},  // Clave L fila 3 - Descripción
    {1723, 13, K::kAmount, Calc("L.3.valor")},  // Clave L fila 3 - Valor
    {1736, 13, K::kAmount, Pat(19)},  // [19] Clave L: total
    {1749, 300, K::kAlnum, kReserved},  // Relleno
};

// Page 8 (file page 08), 2102 characters with its tags.
constexpr Field kPage08[] = {
    {13, 1, K::kNumber, kReserved},  // Reservado: "0"
    {14, 62, K::kAlnum, Calc("M.1.texto")},  // Clave M fila 1 - Descripción
    {76, 13, K::kAmount, Calc("M.1.valor")},  // Clave M fila 1 - Valor
    {89, 62, K::kAlnum, Calc("M.2.texto")},  // Clave M fila 2 - Descripción
    {151, 13, K::kAmount, Calc("M.2.valor")},  // Clave M fila 2 - Valor
    {164, 62, K::kAlnum, Calc("M.3.texto")},  // Clave M fila 3 - Descripción
    {226, 13, K::kAmount, Calc("M.3.valor")},  // Clave M fila 3 - Valor
    {239, 13, K::kAmount, Pat(20)},  // [20] Clave M: total
    {252, 62, K::kAlnum, Calc("N.1.texto")},  // Clave N fila 1 - Descripción
    {314, 13, K::kAmount, Calc("N.1.valor")},  // Clave N fila 1 - Valor
    {327, 62, K::kAlnum, Calc("N.2.texto")},  // Clave N fila 2 - Descripción
    {389, 13, K::kAmount, Calc("N.2.valor")},  // Clave N fila 2 - Valor
    {402, 62, K::kAlnum, Calc("N.3.texto")},  // Clave N fila 3 - Descripción
    {464, 13, K::kAmount, Calc("N.3.valor")},  // Clave N fila 3 - Valor
    {477, 13, K::kAmount, Pat(21)},  // [21] Clave N: total
    {490, 62, K::kAlnum, Calc("O.1.texto")},  // Clave O fila 1 - Descripción
    {552, 13, K::kAmount, Calc("O.1.valor")},  // Clave O fila 1 - Valor
    {565, 62, K::kAlnum, Calc("O.2.texto")},  // Clave O fila 2 - Descripción
    {627, 13, K::kAmount, Calc("O.2.valor")},  // Clave O fila 2 - Valor
    {640, 62, K::kAlnum, Calc("O.3.texto")},  // Clave O fila 3 - Descripción
    {702, 13, K::kAmount, Calc("O.3.valor")},  // Clave O fila 3 - Valor
    {715, 62, K::kAlnum, Calc("O.4.texto")},  // Clave O fila 4 - Descripción
    {777, 13, K::kAmount, Calc("O.4.valor")},  // Clave O fila 4 - Valor
    {790, 62, K::kAlnum, Calc("O.5.texto")},  // Clave O fila 5 - Descripción
    {852, 13, K::kAmount, Calc("O.5.valor")},  // Clave O fila 5 - Valor
    {865, 62, K::kAlnum, Calc("O.6.texto")},  // Clave O fila 6 - Descripción
    {927, 13, K::kAmount, Calc("O.6.valor")},  // Clave O fila 6 - Valor
    {940, 13, K::kAmount, Pat(22)},  // [22] Clave O: total
    {953, 62, K::kAlnum, Calc("DE.1.texto")},  // Clave DE fila 1 - Descripción
    {1015, 13, K::kAmount, Calc("DE.1.valor")},  // Clave DE fila 1 - Valor
    {1028, 62, K::kAlnum, Calc("DE.2.texto")},  // Clave DE fila 2 - Descripción
    {1090, 13, K::kAmount, Calc("DE.2.valor")},  // Clave DE fila 2 - Valor
    {1103, 62, K::kAlnum, Calc("DE.3.texto")},  // Clave DE fila 3 - Descripción
    {1165, 13, K::kAmount, Calc("DE.3.valor")},  // Clave DE fila 3 - Valor
    {1178, 62, K::kAlnum, Calc("DE.4.texto")},  // Clave DE fila 4 - Descripción
    {1240, 13, K::kAmount, Calc("DE.4.valor")},  // Clave DE fila 4 - Valor
    {1253, 62, K::kAlnum, Calc("DE.5.texto")},  // Clave DE fila 5 - Descripción
    {1315, 13, K::kAmount, Calc("DE.5.valor")},  // Clave DE fila 5 - Valor
    {1328, 62, K::kAlnum, Calc("DE.6.texto")},  // Clave DE fila 6 - Descripción
    {1390, 13, K::kAmount, Calc("DE.6.valor")},  // Clave DE fila 6 - Valor
    {1403, 62, K::kAlnum, Calc("DE.7.texto")},  // Clave DE fila 7 - Descripción
    {1465, 13, K::kAmount, Calc("DE.7.valor")},  // Clave DE fila 7 - Valor
    {1478, 62, K::kAlnum, Calc("DE.8.texto")},  // Clave DE fila 8 - Descripción
    {1540, 13, K::kAmount, Calc("DE.8.valor")},  // Clave DE fila 8 - Valor
    {1553, 62, K::kAlnum, Calc("DE.9.texto")},  // Clave DE fila 9 - Descripción
    {1615, 13, K::kAmount, Calc("DE.9.valor")},  // Clave DE fila 9 - Valor
    {1628, 62, K::kAlnum, Calc("DE.10.texto")},  // Clave DE fila 10 - Descripción
    {1690, 13, K::kAmount, Calc("DE.10.valor")},  // Clave DE fila 10 - Valor
    {1703, 62, K::kAlnum, Calc("DE.11.texto")},  // Clave DE fila 11 - Descripción
    {1765, 13, K::kAmount, Calc("DE.11.valor")},  // Clave DE fila 11 - Valor
    {1778, 13, K::kAmount, Pat(23)},  // [23] Clave DE: total
    {1791, 300, K::kAlnum, kReserved},  // Relleno
};

// Page 9 (file page 09), 714 characters with its tags.
constexpr Field kPage09[] = {
    {13, 13, K::kAmount, Pat(1)},  // [01] Inmuebles urbanos no exentos
    {26, 13, K::kAmount, Pat(2)},  // [02] Inmuebles rústicos
    {39, 13, K::kAmount, Calc("S3+4")},  // [03] Actividades empresariales y profesionales
    {52, 13, K::kAmount, Pat(6)},  // [06] Depósitos en cuenta
    {65, 13, K::kAmount, Pat(7)},  // [07] Deuda pública y obligaciones
    {78, 13, K::kAmount, Pat(8)},  // [08] Otros valores de cesión
    {91, 13, K::kAmount, Pat(9)},  // [09] Acciones negociadas
    {104, 13, K::kAmount, Pat(10)},  // [10] Acciones no negociadas
    {117, 13, K::kAmount, Pat(11)},  // [11] Instituciones de inversión colectiva
    {130, 13, K::kAmount, Pat(12)},  // [12] Participaciones
    {143, 13, K::kAmount, Pat(14)},  // [14] Seguros de vida y rentas
    {156, 13, K::kAmount, Pat(15)},  // [15] Rentas temporales o vitalicias
    {169, 13, K::kAmount, Pat(16)},  // [16] Joyas, pieles y vehículos
    {182, 13, K::kAmount, Pat(17)},  // [17] Objetos de arte y antigüedades
    {195, 13, K::kAmount, Pat(18)},  // [18] Derechos reales
    {208, 13, K::kAmount, Pat(19)},  // [19] Concesiones administrativas
    {221, 13, K::kAmount, Pat(20)},  // [20] Propiedad intelectual
    {234, 13, K::kAmount, Pat(21)},  // [21] Opciones contractuales
    {247, 13, K::kAmount, Pat(22)},  // [22] Demás bienes y derechos
    {260, 13, K::kAmount, Calc("MTOTBIE")},  // Total bienes y derechos
    {273, 13, K::kAmount, Pat(23)},  // Deudas
    {286, 13, K::kAmount, Calc("MBASIMP")},  // Base imponible
    {299, 13, K::kAmount, Calc("MDEDGEN")},  // Mínimo exento
    {312, 13, K::kAmount, Calc("MBASLIQ")},  // Base liquidable
    {325, 13, K::kAmount, Calc("MSUMVIVHAB")},  // Vivienda habitual
    {338, 13, K::kAmount, Calc("MSUMVIVEXE")},  // Vivienda habitual exenta
    {351, 13, K::kAmount, Pat(5)},  // Vivienda habitual: exención (C3)
    {364, 13, K::kAmount, Pat(24)},  // Otras participaciones
    {377, 13, K::kAmount, Pat(13)},  // Participaciones exentas
    {390, 13, K::kAmount, Calc("MBIENEXTR")},  // Bienes en el extranjero
    {403, 300, K::kAlnum, kReserved},  // Relleno
};

// Page 10 (file page 10), 627 characters with its tags.
constexpr Field kPage10[] = {
    {13, 13, K::kAmount, Calc("MCUOINT")},  // Cuota íntegra
    {26, 13, K::kAmount, Calc("MPATGENER")},  // Bases imponibles del IRPF
    {39, 13, K::kAmount, Calc("MPATDIVIR")},  // Ajuste de las bases
    {52, 13, K::kAmount, Calc("MBASAHORRO")},  // Base del ahorro excluida
    {65, 13, K::kAmount, Calc("MLIMIRP")},  // Límite del 60 por 100
    {78, 13, K::kAmount, Calc("MCUOIRP")},  // Cuota íntegra del IRPF
    {91, 13, K::kAmount, Calc("MCUOAHORRO")},  // Cuota del ahorro excluida
    {104, 13, K::kAmount, Calc("MPARINT")},  // Cuota de patrimonio de bienes productivos
    {117, 13, K::kAmount, Calc("MSUMCUO")},  // Suma de cuotas
    {130, 13, K::kAmount, Calc("MDEDEXC")},  // Exceso sobre el límite
    {143, 13, K::kAmount, Calc("MDEDLIM")},  // Reducción máxima (80 por 100)
    {156, 13, K::kAmount, Calc("MCUOEFE")},  // Cuota tras el límite
    {169, 4, K::kNumber, Calc("tipo.medio")},  // Tipo medio efectivo por 100, dos decimales
    {173, 13, K::kAmount, Calc("MCUOEXT")},  // Impuesto satisfecho en el extranjero
    {186, 13, K::kAmount, Calc("MPOREXT")},  // Cuota de los bienes en el extranjero
    {199, 13, K::kAmount, Calc("MDEDEXT")},  // Deducción por impuesto extranjero
    {212, 13, K::kAmount, Calc("MBASCEU")},  // Base en Ceuta y Melilla
    {225, 13, K::kAmount, Calc("MPORCEU")},  // Cuota de la base en Ceuta y Melilla
    {238, 13, K::kAmount, Calc("MDEDCEU")},  // Bonificación Ceuta y Melilla
    {251, 13, K::kAmount, Calc("MCUOMIN")},  // Cuota antes de la bonificación
    {264, 13, K::kAmount, Calc("MCUOBONIF")},  // Bonificación autonómica
    {277, 13, K::kAmount, Calc("MCUOING")},  // Cuota a ingresar
    {290, 13, K::kAmount, Calc("complementaria.importe")},  // Complementaria: ingresado por la anterior
    {303, 13, K::kAmount, Calc("MCUOING-CUOTAEFE")},  // Complementaria: diferencia a ingresar
    {316, 300, K::kAlnum, kReserved},  // Relleno
};

// Page D (file page 11), 373 characters with its tags.
constexpr Field kPage11[] = {
    {13, 13, K::kAmount, Calc("a.ingresar")},  // Importe a ingresar
    {26, 1, K::kNumber, Calc("pago.forma")},  // Forma de pago: "2" sin cuenta, "3" domiciliación
    {27, 34, K::kAlnum, Calc("iban")},  // Cuenta: "ES" + 22 caracteres
    {61, 1, K::kNumber, kReserved},  // Reservado: "0"
    {62, 300, K::kAlnum, kReserved},  // Relleno
};
// clang-format on

template <std::size_t N>
constexpr PageDecl Decl(int number, const Field (&fields)[N]) {
  const Field& last = fields[N - 1];
  return {"714", number, last.pos + last.len + kCloseTagLength - 1,
          std::span<const Field>(fields, N)};
}

constexpr std::array kPages{
    Decl(1, kPage01), Decl(2, kPage02),  Decl(3, kPage03),  Decl(4, kPage04),
    Decl(5, kPage05), Decl(6, kPage06),  Decl(7, kPage07),  Decl(8, kPage08),
    Decl(9, kPage09), Decl(10, kPage10), Decl(11, kPage11),
};

constexpr AssetKey kPage2Keys[] = {{"A1", 2}, {"A ", 8}, {"B ", 10}};
constexpr AssetKey kPage3Keys[] = {{"C1", 7}, {"C2", 5}, {"C3", 12}};
constexpr AssetKey kPage4Keys[] = {{"D ", 12}, {"E1", 10}, {"E2", 6}};
constexpr AssetKey kPage5Keys[] = {{"F1", 10}, {"F2", 13}, {"F3", 4}};
constexpr AssetKey kPage6Keys[] = {{"F4", 4}, {"F6", 3}, {"F5", 3}, {"G ", 3}, {"H ", 3}};
constexpr AssetKey kPage7Keys[] = {{"I ", 8}, {"J ", 6}, {"K ", 6}, {"L ", 3}};
constexpr AssetKey kPage8Keys[] = {{"M ", 3}, {"N ", 3}, {"O ", 6}, {"DE", 11}};

}  // namespace

std::span<const PageDecl> Form714Pages() { return kPages; }

const PageDecl* Form714Page(int number) {
  if (number < 1 || number > static_cast<int>(kPages.size())) return nullptr;
  return &kPages[static_cast<std::size_t>(number - 1)];
}

std::span<const AssetKey> Form714AssetKeys(int page) {
  switch (page) {
    case 2:
      return kPage2Keys;
    case 3:
      return kPage3Keys;
    case 4:
      return kPage4Keys;
    case 5:
      return kPage5Keys;
    case 6:
      return kPage6Keys;
    case 7:
      return kPage7Keys;
    case 8:
      return kPage8Keys;
    default:
      return {};
  }
}

}  // namespace libratex::official
