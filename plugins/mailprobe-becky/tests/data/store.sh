#!/usr/bin/env bash
# Lays out a Becky! installation as the client keeps it, in the state root $PELLUCRANE_HOME (its
# drive C is the folder drive_c there): the program folder with Rebecca.EXE, the registry values
# that name it, the home folder and the mailbox slots, one mailbox with an InBox (.mbx with its
# .idx offsets and .ctl count, a mail with an attachment kept in Attach\) and a sub-folder, and an
# address book. usage: store.sh REGTOOL   (then: mlprobe-dump mailprobe-becky.so)
set -euo pipefail
reg=$1
c=${PELLUCRANE_HOME:?}/drive_c
home="$c/Becky!"
mkdir -p "$home/User0/Attach" "$home/User0/InBox" "$home/AddrBook"
printf 'MZ' >"$home/Rebecca.EXE"
key='HKCU\Software\RIMArts\Rebecca'
"$reg" set "$key\\Others" InstallPath sz 'C:\Becky!'
"$reg" set "$key\\Settings" HomeDir sz 'C:\Becky!\'
"$reg" set "$key\\License" User sz 'Taro Yamada'
"$reg" set "$key\\Users\\0" Account sz 'taro@example.jp'
"$reg" set "$key\\Users\\0" POP sz pop.example.jp
"$reg" set "$key\\Users\\0" SMTP sz smtp.example.jp
# A second slot the client made and left without a server: not an account.
"$reg" set "$key\\Users\\1" Account sz unused

# The InBox: two mails, each ended by a line of a lone dot; the .idx holds each mail's offset.
first=$'Subject: =?ISO-2022-JP?B?GyRCRnxLXDhsGyhC?=\r\nFrom: Hanako <hanako@example.jp>\r\nTo: taro@example.jp\r\nMessage-Id: <1@example.jp>\r\nDate: Tue, 02 Jan 2001 10:30:00 +0900\r\nContent-Type: text/plain; charset=ISO-2022-JP\r\nX-Becky-Attachment-File: plan.txt\r\n\r\nfirst body\r\n.\r\n'
second=$'Subject: second\r\nFrom: jiro@example.jp\r\nDate: Wed, 03 Jan 2001 08:00:00 +0000\r\n\r\nsecond body\r\n.\r\n'
printf '%s%s' "$first" "$second" >"$home/User0/InBox.mbx"
printf '0\x02first\n%d\x02second\n' "${#first}" >"$home/User0/InBox.idx"
printf 'Total=2\r\n' >"$home/User0/InBox.ctl"
printf 'the plan\r\n' >"$home/User0/Attach/plan.txt"
# A folder below the InBox, empty.
printf '' >"$home/User0/InBox/Old.mbx"
printf 'Total=0\r\n' >"$home/User0/InBox/Old.ctl"
# The address book: mail address, name, note, nickname, URL and PGP id, a dot for an empty field.
printf 'hanako@example.jp\tHanako\t.\thana\thttp://example.jp/\t.\r\n' >"$home/AddrBook/Friends.adr"
