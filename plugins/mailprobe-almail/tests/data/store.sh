#!/usr/bin/env bash
# Lays out an AL-Mail32 installation as the client keeps it, in the state root $PELLUCRANE_HOME
# (its drive C is the folder drive_c there): the program folder with its Uninst.inf and mailbox
# list, the registry values that name them, a mailbox with one account, an inbox of two .alm
# mails (a MIME one with an attachment), a folder of sub-folders, the trash list and the address
# book. usage: store.sh REGTOOL   (then: mlprobe-dump mailprobe-almail.so)
set -euo pipefail
reg=$1
c=${PELLUCRANE_HOME:?}/drive_c
prog="$c/Program Files/AL-Mail32"
box="$prog/Mailbox"
account="$box/Account1"
mkdir -p "$account/inbox.box" "$account/Archive.box/2000.box" "$account/trash.box"
printf 'MZ' >"$prog/AlMail32.exe"
"$reg" set 'HKLM\Software\CREAR\AL-Mail' InstallPath sz 'C:\Program Files\AL-Mail32\AlMail32.exe'
"$reg" set 'HKCU\Software\CREAR\AL-Mail' MailboxPath sz 'C:\Program Files\AL-Mail32\'
printf '[Files]\r\nC:\\Program Files\\AL-Mail32\\AlMail32.exe\r\n[Mailboxes]\r\nC:\\Program Files\\AL-Mail32\\Mailbox\\Mailbox=\r\n[End]\r\n' \
  >"$prog/Uninst.inf"
printf '[Property]\r\nAddressFile=\r\n' >"$box/Mailbox.ini"
printf '[Property]\r\nTitle=taro@example.jp\r\n' >"$account/Account.ini"

printf '[Property]\r\nType=Mail\r\n' >"$account/inbox.box/Entry.ini"
printf '00000001=1,0\r\n00000002=1,0\r\n' >"$account/inbox.box/Entry.lst"
printf '%s' $'Subject: =?ISO-2022-JP?B?GyRCRnxLXDhsGyhC?=\r\nFrom: Hanako <hanako@example.jp>\r\nTo: taro@example.jp\r\nMessage-ID: <1@example.jp>\r\nDate: Tue, 02 Jan 2001 10:30:00 +0900\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary="b1"\r\n\r\n--b1\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\nfirst body\r\n--b1\r\nContent-Type: text/plain; name="plan.txt"\r\nContent-Disposition: attachment; filename="plan.txt"\r\n\r\nthe plan\r\n--b1--\r\n' \
  >"$account/inbox.box/00000001.alm"
printf '%s' $'Subject: second\r\nFrom: jiro@example.jp\r\nDate: Wed, 03 Jan 2001 08:00:00 +0000\r\n\r\nsecond body\r\n' \
  >"$account/inbox.box/00000002.alm"
# A folder of sub-folders with one empty folder in it.
printf '[Property]\r\nTitle=Archive\r\nType=Subfolder\r\n' >"$account/Archive.box/Entry.ini"
printf '[Property]\r\nTitle=2000\r\nType=Mail\r\n' >"$account/Archive.box/2000.box/Entry.ini"
# The trash list names mails of other folders, two levels above it.
rmdir "$account/trash.box"
printf 'Account1\\inbox.box\\00000002=1\r\n' >"$account/trash.box"
printf 'Hanako: hanako@example.jp\nGroup Work\n  Jiro: jiro@example.jp\nEnd Group\n' >"$box/Address"
