object ANICursorListEditorDlg: TANICursorListEditorDlg
  Left = 214
  Top = 226
  ActiveControl = StringGrid
  BorderIcons = [biSystemMenu]
  BorderStyle = bsDialog
  Caption = 'ANICursorList editor'
  ClientHeight = 151
  ClientWidth = 543
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  Position = poScreenCenter
  OnCreate = FormCreate
  OnShow = FormShow
  PixelsPerInch = 96
  TextHeight = 13
  object Label1: TLabel
    Left = 32
    Top = 2
    Width = 21
    Height = 13
    Caption = 'Icon'
  end
  object Label2: TLabel
    Left = 132
    Top = 2
    Width = 20
    Height = 13
    Caption = 'Title'
  end
  object Label3: TLabel
    Left = 332
    Top = 2
    Width = 31
    Height = 13
    Caption = 'Author'
  end
  object Label4: TLabel
    Left = 2
    Top = 2
    Width = 14
    Height = 13
    Caption = 'No'
  end
  object SpeedButtonUp: TSpeedButton
    Left = 472
    Top = 84
    Width = 25
    Height = 25
    Hint = 'Move up'
    Enabled = False
    Glyph.Data = {
      76010000424D7601000000000000760000002800000020000000100000000100
      0400000000000001000000000000000000000000000000000000000000000000
      80000080000000808000800000008000800080800000C0C0C000808080000000
      FF0000FF000000FFFF00FF000000FF00FF00FFFF0000FFFFFF00333333333333
      333333333333333333333333333333333333333333FFFFFF3333333330000003
      333333333888888F33333333309999033333333338F3338F3333333330999903
      3333333338F3338F33333333309999033333333338F3338F3333333330999903
      3333333FF8F3338FFFF3330000999900003333888833338888F3330999999999
      90333383F33333333833333099999999033333383F3333338333333309999990
      3333333383F33338333333333099990333333333383F33833333333333099033
      333333333383F833333333333330033333333333333883333333333333333333
      3333333333333333333333333333333333333333333333333333
    }
    NumGlyphs = 2
    ParentShowHint = False
    ShowHint = True
    OnClick = SpeedButtonUpClick
  end
  object SpeedButtonDown: TSpeedButton
    Left = 508
    Top = 84
    Width = 25
    Height = 25
    Hint = 'Move down'
    Enabled = False
    Glyph.Data = {
      76010000424D7601000000000000760000002800000020000000100000000100
      0400000000000001000000000000000000000000000000000000000000000000
      80000080000000808000800000008000800080800000C0C0C000808080000000
      FF0000FF000000FFFF00FF000000FF00FF00FFFF0000FFFFFF00333333333333
      33333333333333333333333333333333333333333333FF333333333333300333
      33333333333883F33333333333099033333333333383383F3333333330999903
      3333333338333383F33333330999999033333333833333383F33333099999999
      033333383333333383F33309999999999033338FFFF3333FF8F3330000999900
      0033338888F3338888333333309999033333333338F3338F3333333330999903
      3333333338F3338F33333333309999033333333338F3338F3333333330999903
      3333333338FFFF8F333333333000000333333333388888833333333333333333
      3333333333333333333333333333333333333333333333333333
    }
    NumGlyphs = 2
    ParentShowHint = False
    ShowHint = True
    OnClick = SpeedButtonDownClick
  end
  object StringGrid: TStringGrid
    Left = 0
    Top = 16
    Width = 457
    Height = 135
    ColCount = 4
    DefaultColWidth = 126
    DefaultRowHeight = 32
    FixedCols = 0
    FixedRows = 0
    Options = [goVertLine, goHorzLine, goRowSelect, goThumbTracking]
    RowCount = 10
    TabOrder = 0
    OnClick = StringGridClick
    OnDrawCell = StringGridDrawCell
  end
  object ButtonAdd: TButton
    Left = 464
    Top = 16
    Width = 75
    Height = 25
    Caption = '&Add'
    TabOrder = 1
    OnClick = ButtonAddClick
  end
  object ButtonDelete: TButton
    Left = 464
    Top = 48
    Width = 75
    Height = 25
    Caption = '&Delete'
    TabOrder = 2
    OnClick = ButtonDeleteClick
  end
  object ButtonClose: TButton
    Left = 464
    Top = 126
    Width = 75
    Height = 25
    Caption = 'Close'
    ModalResult = 1
    TabOrder = 3
  end
  object OpenDialog: TOpenDialog
    DefaultExt = 'ani'
    Filter = 'Animated cursors|*.ani'
    Options = [ofHideReadOnly, ofAllowMultiSelect, ofPathMustExist, ofFileMustExist]
    Title = 'Add animated cursors'
    Left = 8
    Top = 120
  end
end
